// The twelve stored sign combinations: the first press of a function key stores, later presses restore.
#include "interact/stored.h"
#include <cstdio>                // for snprintf
#include <cstring>               // for memcpy
#include "core/state.h"          // for refl, F_slots, MAX_REFL, line
#include "display/gl/gl.h"       // for getbutton, gl_wait_until, F1KEY
#include "display/lattice.h"     // for draw_circles
#include "display/screen.h"      // for showline
#include "display/status.h"      // for draw_status_line
#include "interact/map.h"        // for calc_plot_map

// Record 3999 is never a reflection; its h marks a slot as filled.
constexpr int MARK_RECORD = MAX_REFL - 1;
constexpr float MARK_FILLED = 100.0f;

void store_combination(int n) {
  Reflection *slot = F_slots[n - 1];
  std::memcpy(slot, refl, sizeof(Reflection) * MAX_REFL);
  std::snprintf(line, sizeof line, "Combination stored in F%d key.", n);
  showline(line);
  slot[MARK_RECORD].h = MARK_FILLED;
  draw_status_line();
}

void function_key(int n) {
  Reflection *slot = F_slots[n - 1];
  if (static_cast<double>(slot[MARK_RECORD].h) > 90.0) {
    std::memcpy(refl, slot, sizeof(Reflection) * MAX_REFL);
    std::snprintf(line, sizeof line, "Restoring combination from F%d key.", n);
    showline(line);
    draw_circles();
    calc_plot_map();
    return;
  }
  store_combination(n);
  // Wait for the release so that the same press does not restore at once.
  int key = F1KEY + n - 1;
  gl_wait_until([key] { return getbutton(key) == 0; });
}
