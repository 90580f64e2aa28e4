// The graphics layer's devices: the polled state of buttons, keys and cursor, and the queue of presses not yet taken.
#include <cstring>                   // for std::memset
#include "display/gl/gl.h"           // for GlPress, getbutton, getvaluator, gl_wait_input, MOUSEX, MOUSEY
#include "display/gl/gl_internal.h"  // for Devices, ensure_started

namespace {

gl_detail::Devices state;

// Presses not yet taken, oldest first, in a ring. A press that finds it full drops the oldest: presses
// that nothing wants (keys a prompt ignores, wheel notches) pile up, and the newest is the one a
// waiting prompt may want (a SPACE or ESC after them).
constexpr int MAX_PRESSES = 64;
GlPress presses[MAX_PRESSES];
int press_first = 0, press_count = 0;

}  // namespace

namespace gl_detail {

Devices &devices() { return state; }

void reset_devices() {
  std::memset(&state, 0, sizeof state);
  press_first = press_count = 0;
}

void press(Devices &d, int device) {
  d.down[device] = 1;
  if (press_count == MAX_PRESSES) {
    press_first = (press_first + 1) % MAX_PRESSES;
    --press_count;
  }
  presses[(press_first + press_count++) % MAX_PRESSES] = {device, d.x, d.y};
}

void release(Devices &d, int device) { d.down[device] = 0; }

bool queued(int device) {
  for (int i = 0; i < press_count; ++i)
    if (presses[(press_first + i) % MAX_PRESSES].device == device) return true;
  return false;
}

}  // namespace gl_detail

long getbutton(int device) {
  gl_detail::ensure_started();
  return device >= 0 && device < 256 ? state.down[device] : 0;
}

long getvaluator(int valuator) {
  gl_detail::ensure_started();
  long origin_x = 0, origin_y = 0;
  getorigin(&origin_x, &origin_y);
  if (valuator == MOUSEX) return state.x + origin_x;
  if (valuator == MOUSEY) return state.y + origin_y;
  return 0;
}

bool gl_any_down() {
  gl_detail::ensure_started();
  for (unsigned char d : state.down)
    if (d) return true;
  return false;
}

bool gl_peek_press(GlPress *press) {
  if (press_count == 0) return false;
  *press = presses[press_first];
  return true;
}

bool gl_next_press(GlPress *press) {
  if (press_count == 0) return false;
  *press = presses[press_first];
  press_first = (press_first + 1) % MAX_PRESSES;
  --press_count;
  return true;
}

int gl_take_press(std::initializer_list<int> wanted) {
  for (int i = 0; i < press_count; ++i) {
    const int device = presses[(press_first + i) % MAX_PRESSES].device;
    for (int w : wanted) {
      if (w != device) continue;
      // The presses before it went to nobody: they are dropped with it.
      press_first = (press_first + i + 1) % MAX_PRESSES;
      press_count -= i + 1;
      return device;
    }
  }
  return 0;
}

int gl_wait_press(std::initializer_list<int> wanted) {
  for (;;) {
    const int device = gl_take_press(wanted);
    if (device) return device;
    gl_wait_input(-1);
  }
}
