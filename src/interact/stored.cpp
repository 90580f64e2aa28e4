// The twelve stored sign combinations: the first press of a function key stores, later presses restore.
#include "interact/stored.h"
#include <cstdio>                // for snprintf
#include <cstring>               // for memcpy
#include "core/state.h"          // for refl, F_slots, MAX_REFL, LINE_SIZE, last_clicked
#include "display/gl/gl.h"       // for getbutton, gl_wait_until, F1KEY
#include "display/lattice.h"     // for draw_circles
#include "display/screen.h"      // for showline
#include "display/header.h"      // for draw_header
#include "interact/keys_file.h"  // for save_keys_file
#include "interact/map.h"        // for calc_plot_map
#include "interact/undo.h"       // for undo_record

// Record 3999 is never a reflection; its h marks a slot as filled.
constexpr int MARK_RECORD = MAX_REFL - 1;
constexpr float MARK_FILLED = 100.0f;

bool slot_filled(int n) { return static_cast<double>(F_slots[n - 1][MARK_RECORD].h) > 90.0; }

void fill_slot(int n) {
  Reflection *slot = F_slots[n - 1];
  std::memcpy(slot, refl, sizeof(Reflection) * MAX_REFL);
  slot[MARK_RECORD].h = MARK_FILLED;
}

void store_combination(int n) {
  fill_slot(n);
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Combination stored in F%d key.", n);
  showline(message);
  save_keys_file();
  draw_header();
}

void function_key(int n) {
  Reflection *slot = F_slots[n - 1];
  if (slot_filled(n)) {
    std::memcpy(refl, slot, sizeof(Reflection) * MAX_REFL);
    last_clicked = -1;  // the read-out's reflection is no longer the one whose sign the user set last
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "Restoring combination from F%d key.", n);
    showline(message);
    draw_circles();
    char what[UNDO_WHAT_SIZE];
    std::snprintf(what, sizeof what, "restore from F%d", n);
    undo_record(what);
    calc_plot_map();
    return;
  }
  store_combination(n);
  // Wait for the release so that the same press does not restore at once.
  int key = F1KEY + n - 1;
  gl_wait_until([key] { return getbutton(key) == 0; });
}

void replace_combination(int n) {
  store_combination(n);
  const int key = F1KEY + n - 1;
  gl_wait_until([key] { return getbutton(key) == 0; });
}
