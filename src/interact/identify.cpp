// Identifying a reflection without signing it: a line with h, k, |F|, d and its sign, and an outline.
#include "interact/identify.h"
#include "core/state.h"         // for identified, identify_x, identify_y, identify_since, refl, nof_refl, LINE_SIZE
#include "display/gl/gl.h"      // for getvaluator, gl_time_ms, MOUSEX, MOUSEY, COLOUR_AXES, COLOUR_BACKGROUND
#include "display/figures_line.h"  // for identified_line
#include "display/header.h"     // for draw_header, join_fields, HeaderLine
#include "display/lattice.h"    // for draw_symmetry_outline, draw_axes, draw_circles
#include "core/fail.h"        // for showline
#include "interact/signs.h"     // for hit_record

namespace {

constexpr long REST_MS = 400;  // how long the cursor rests before the read-out appears
constexpr long SHOWN = -1;     // identify_since once this rest has been answered

void cursor(int *x, int *y) {
  *x = static_cast<int>(getvaluator(MOUSEX) - window_origin_x);
  *y = static_cast<int>(getvaluator(MOUSEY) - window_origin_y);
}

// The record under (x, y) inside the reciprocal-lattice panel, as a press there would find it; -1 for none.
int record_under(int x, int y) {
  const double half = transWidth * 0.5;
  if (y < 18 || x > Xtrans + half || !(Ytrans - half < y && y < Ytrans + half)) return -1;
  return hit_record(x, y);
}

// The read-out in the header band and as a message line, and the outline of the set.
void show(int r) {
  HeaderLine read_out;
  identified_line(r, &read_out);
  char message[LINE_SIZE];
  join_fields(read_out, message, sizeof message);
  showline(message);
  if (r < nof_refl) draw_symmetry_outline(r % nof_refl_unique, r, COLOUR_AXES);
  identified = r;
  draw_header();
}

// Takes the outline away.
void erase() {
  if (identified < 0) return;
  if (identified < nof_refl) {
    // The ring may have crossed the axes and other circles: those are drawn again over it.
    draw_symmetry_outline(identified % nof_refl_unique, identified, COLOUR_BACKGROUND);
    draw_axes();
    draw_circles();
  }
  identified = -1;
  draw_header();  // the read-out goes back to the reflection clicked last
}

}  // namespace

void identify_clear() {
  erase();
  // A press answers for the place where it was made: the cursor must move before it identifies again.
  identify_since = SHOWN;
}

void identify_idle() {
  int x, y;
  cursor(&x, &y);
  const long now = gl_time_ms();
  if (x != identify_x || y != identify_y) {
    identify_x = x;
    identify_y = y;
    identify_since = now;
    if (identified >= 0 && record_under(x, y) != identified) erase();
    return;
  }
  if (identify_since == SHOWN || now - identify_since < REST_MS) return;
  identify_since = SHOWN;
  if (identified >= 0) return;
  const int r = record_under(x, y);
  if (r >= 0) show(r);
}

void identify_key() {
  int x, y;
  cursor(&x, &y);
  const int r = record_under(x, y);
  erase();
  if (r < 0) {
    showline("No reflection under the cursor.");
    return;
  }
  show(r);
  identify_x = x;
  identify_y = y;
  identify_since = SHOWN;
}
