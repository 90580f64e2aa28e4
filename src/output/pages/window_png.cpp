// The window as a PNG at its own resolution (key W).
#include "output/pages/window_png.h"
#include <cerrno>            // for errno, ENOENT
#include <climits>           // for INT_MAX
#include <cstdio>            // for snprintf
#include <string>            // for std::string
#include <sys/stat.h>        // for lstat
#include "core/files.h"      // for write_file_atomically_checked
#include "core/state.h"      // for line
#include "display/gl/gl.h"   // for gl_write_png_file
#include "display/screen.h"  // for showline

bool write_window_png() {
  char name[32];
  struct stat info;
  for (int n = 1; n < INT_MAX; ++n) {
    std::snprintf(name, sizeof name, "window_%d.png", n);
    if (lstat(name, &info) != 0 && errno == ENOENT) break;
  }
  std::string why;
  const bool written = write_file_atomically_checked(
      name,
      [](FILE *f, std::string *failure) {
        if (gl_write_png_file(f)) return true;
        *failure = "the PNG could not be made";
        return false;
      },
      &why);
  if (written)
    std::snprintf(line, sizeof line, "Wrote %s.", name);
  else
    std::snprintf(line, sizeof line, "Can not write %s: %s.", name, why.c_str());
  showline(line);
  return written;
}
