// Test support for the start-up code: a fresh program state on a headless 1280 x 1024 screen.
#pragma once
#include "core/state.h"     // for init_state, WIDTH, HEIGHT, transWidth
#include "display/gl/gl.h"  // for gl_init_headless

// The state as the window step of start-up leaves it, before the reflection file is read.
inline void fresh_headless_state() {
  init_state();
  gl_init_headless(1280, 1024);
  WIDTH = 1280;
  HEIGHT = 1024;
  transWidth = static_cast<float>(1280 / 2.8);
}
