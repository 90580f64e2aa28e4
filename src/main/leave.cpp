// The one way the program ends at the user's word: ESC, the window's close button, SIGINT and SIGTERM.
#include "main/leave.h"
#include "core/fail.h"      // for fail
#include "display/gl/gl.h"  // for gl_close

void leave() {
  gl_close();
  fail(nullptr);
}
