// Presses on the map panel: fractional read-outs, and the Sum and Minimum Patterson superposition maps.
#include "interact/probe.h"
#include <cmath>                 // for isfinite
#include <cstdio>                // for snprintf
#include "core/state.h"          // for synthXstart, Xscale, Zoom, MapKind, SUPERPOS_X, LINE_SIZE
#include "display/gl/gl.h"       // for getbutton, gl_wait_until, LEFTMOUSE
#include "display/screen.h"      // for showline
#include "interact/map.h"        // for calc_plot_superposition

void screen_to_fractional(int x, int y, float *fx, float *fy) {
  float pz = (static_cast<float>(x) - synthXstart) / Xscale;
  float p = (pz - YFourier) / Zoom + YFourier;
  *fx = static_cast<float>(2.0 * p - 0.5);
  float rise = static_cast<float>(y) - synthYstart;
  float height = Yscale - Xscale * TANBH;
  double qz = (rise - (1.0 - pz) * Xscale * TANBH) / height;
  float q = static_cast<float>((qz - XFourier) / Zoom + XFourier);
  *fy = static_cast<float>(2.0 * q - 0.5);
}

static bool mouse_up() {
  return getbutton(LEFTMOUSE) == 0 && getbutton(MIDDLEMOUSE) == 0 && getbutton(RIGHTMOUSE) == 0;
}

// One superposition map, of kind MAP_SUM or MAP_MINIMUM, about the vector (fx, fy).
static void superposition(MapKind kind, const char *title, float fx, float fy) {
  showline(title);
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "point located at % 6.4f % 6.4f along u,v", fx, fy);
  showline(message);
  SUPERPOS_X = fx;
  SUPERPOS_Y = fy;
  calc_plot_superposition(kind);
  showline("Click CLEAR to go back to Patterson function");
}

void map_press(int action, int x, int y) {
  float fx, fy;
  screen_to_fractional(x, y, &fx, &fy);
  // A degenerate panel (zero or endless scales) gives no position; nothing is read off or formed from it.
  if (!std::isfinite(fx) || !std::isfinite(fy)) {
    showline("No map position under the cursor.");
    return;
  }
  if (known_phases() == 1) {
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "Fractional : % 6.4f % 6.4f along x,y", fx, fy);
    showline(message);
    gl_wait_until(mouse_up);
  } else if (action == LEFTMOUSE) {
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "Fractional : % 6.4f % 6.4f along u,v", fx, fy);
    showline(message);
    gl_wait_until([] { return getbutton(LEFTMOUSE) == 0; });
  } else if (action == MIDDLEMOUSE) {
    superposition(MAP_SUM, "Sum Patterson superposition function on", fx, fy);
  } else {
    superposition(MAP_MINIMUM, "Minimum Patterson superposition function on", fx, fy);
  }
}
