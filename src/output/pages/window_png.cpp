// The window as a PNG at its own resolution (key W).
#include "output/pages/window_png.h"
#include <cerrno>            // for EEXIST
#include <cstdio>            // for snprintf
#include <string>            // for std::string
#include <sys/stat.h>        // for lstat
#include "core/files.h"      // for write_file_atomically_checked, WriteOptions
#include "core/state.h"      // for line
#include "display/gl/gl.h"   // for gl_write_png_file
#include "display/screen.h"  // for showline

bool write_window_png() {
  // The lowest number whose file does not exist; a file made meanwhile by another run is never replaced.
  char name[32];
  WriteOptions options;
  options.new_only = true;
  for (int number = 1; number <= 99999; ++number) {
    std::snprintf(name, sizeof name, "window_%d.png", number);
    struct stat info;
    if (lstat(name, &info) == 0) continue;
    std::string why;
    int error = 0;
    const bool written = write_file_atomically_checked(
        name,
        [](FILE *f, std::string *failure) {
          if (gl_write_png_file(f)) return true;
          *failure = "the PNG could not be made";
          return false;
        },
        &why, options, &error);
    if (!written && error == EEXIST) continue;
    if (written)
      std::snprintf(line, sizeof line, "Wrote %s.", name);
    else
      std::snprintf(line, sizeof line, "Can not write %s: %s.", name, why.c_str());
    showline(line);
    return written;
  }
  showline("No free number for window_N.png up to 99999.");
  return false;
}
