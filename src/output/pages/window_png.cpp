// The window as a PNG at its own resolution (key W).
#include "output/pages/window_png.h"
#include <cstdio>            // for snprintf
#include <string>            // for std::string
#include "core/files.h"      // for write_next_numbered
#include "core/state.h"      // for LINE_SIZE
#include "display/gl/gl.h"   // for gl_write_png_file
#include "display/screen.h"  // for showline

bool write_window_png() {
  std::string name, why;
  const bool written = write_next_numbered(
      "window_%d.png", 99999,
      [](FILE *f, std::string *failure) {
        if (gl_write_png_file(f)) return true;
        *failure = "the PNG could not be made";
        return false;
      },
      &name, &why);
  char message[LINE_SIZE];
  if (written)
    std::snprintf(message, sizeof message, "Wrote %s.", name.c_str());
  else if (why.empty())
    std::snprintf(message, sizeof message, "No free number for window_N.png up to 99999.");
  else
    std::snprintf(message, sizeof message, "Can not write %s: %s.", name.c_str(), why.c_str());
  showline(message);
  return written;
}
