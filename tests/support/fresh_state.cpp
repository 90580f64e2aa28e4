// The one fresh-state set-up of the tests: start values, a headless screen, and the window step of start-up.
#include "support/fresh_state.h"
#include "core/state.h"       // for init_state
#include "display/gl/gl.h"    // for gl_init_headless
#include "display/screen.h"   // for open_window

void fresh_headless_state(int width, int height) {
  init_state();
  gl_init_headless(width, height);
  open_window();
}
