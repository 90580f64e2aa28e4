// Test support for the start-up code: the shared fresh state on a headless 1280 x 1024 screen.
#pragma once
#include "support/fresh_state.h"  // for fresh_headless_state
