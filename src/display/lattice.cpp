// The reciprocal-lattice panel: the h and k axes and one filled circle per reflection record.
#include "display/lattice.h"
#include <cmath>            // for cos, sin
#include <cstdio>           // for snprintf
#include "core/geometry.h"  // for lattice_to_screen
#include "core/state.h"     // for refl, nof_refl, nof_refl_unique, group, plane_group, axes, too_small, ...
#include "display/gl/gl.h"  // for color, move2, draw2, cmov2, charstr, circfs, sboxfi

// Circle of record i with the radius of record r; centre and radius cut toward zero.
static void circle(int i, int r) {
  float x, y;
  lattice_to_screen(refl[i].x_star, refl[i].y_star, &x, &y);
  circfs((short)(int)x, (short)(int)y, (short)(int)(refl[r].rel_F * scale_Fs));
}

int circle_color(int i) {
  if (refl[i].phased != 1.0f) return COLOUR_TEXT;
  return refl[i].F > 0 ? COLOUR_PLUS : COLOUR_MINUS;
}

void draw_axes() {
  if (too_small) return;
  float x[4], y[4];  // the ends of the h axis, then of the k axis
  for (int e = 0; e < 4; ++e) lattice_to_screen(axes[2 * e], axes[2 * e + 1], &x[e], &y[e]);
  color(COLOUR_AXES);
  move2(x[0], y[0]);
  draw2(x[1], y[1]);
  cmov2(x[1] + 2, y[1]);
  charstr("h");
  move2(x[2], y[2]);
  draw2(x[3], y[3]);
  cmov2(x[3], y[3] + 2);
  charstr("k");
}

void draw_circles() {
  if (too_small) return;
  for (int i = 0; i < nof_refl; i++) {
    color(circle_color(i));
    circle(i, i);
  }
  draw_chosen_marks();
}

void draw_symmetry_set(int u, int r, CircleColours rule) {
  if (too_small) return;
  const int ops = group[plane_group][0];
  for (int j = 0; j <= ops; j++) {
    const int i = u + j * nof_refl_unique;
    if (rule == CircleColours::BySign)
      color(refl[i].F >= 0 ? COLOUR_PLUS : COLOUR_MINUS);
    else
      color(COLOUR_TEXT);
    circle(i, r);
  }
}

// A ring drawn outside each circle of the set, so that the circles themselves stay as they are.
void draw_symmetry_outline(int u, int r, int colour, int gap) {
  if (too_small) return;
  constexpr int SEGMENTS = 32;
  constexpr double TURN = 6.283185307179586;
  const int ops = group[plane_group][0];
  const float radius = static_cast<float>(static_cast<int>(refl[r].rel_F * scale_Fs) + gap);
  color(colour);
  for (int j = 0; j <= ops; j++) {
    const Reflection &c = refl[u + j * nof_refl_unique];
    float sx, sy;
    lattice_to_screen(c.x_star, c.y_star, &sx, &sy);
    // The centre of the drawn circle, cut toward zero like it.
    const float x = static_cast<float>(static_cast<int>(sx));
    const float y = static_cast<float>(static_cast<int>(sy));
    move2(x + radius, y);
    for (int s = 1; s <= SEGMENTS; s++) {
      const double a = TURN * s / SEGMENTS;
      draw2(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
  }
}

void draw_chosen_marks() {
  if (too_small || !CHOSEN_MARKS) return;
  const int gap = 3 * text_scale;
  for (int p = 0; p < NOF_PERMUTED; ++p) {
    const int r = permuted[p];
    draw_symmetry_outline(r % nof_refl_unique, r, COLOUR_CHOSEN, gap);
    // The place above and to the right of the ring, clear of the circle.
    float x, y;
    lattice_to_screen(refl[r].x_star, refl[r].y_star, &x, &y);
    const float reach = static_cast<float>(static_cast<int>(refl[r].rel_F * scale_Fs) + gap) * 0.71f;
    char place[4];
    std::snprintf(place, sizeof place, "%d", p + 1);
    cmov2(static_cast<float>(static_cast<int>(x)) + reach + 1, static_cast<float>(static_cast<int>(y)) + reach + 1);
    charstr(place);
  }
}

void remove_chosen_marks() {
  const bool shown = CHOSEN_MARKS;
  CHOSEN_MARKS = 0;
  if (!shown || too_small) return;
  clear_lattice_panel();
  draw_axes();
  draw_circles();
}

void clear_lattice_panel() {
  if (too_small) return;
  color(COLOUR_BACKGROUND);
  sboxfi(0, (long)lattice_bottom, (long)(transWidth + 10), (long)lattice_top);
}

void grow_circles() {
  scale_Fs = (float)(scale_Fs + scale_Fs * 0.05);
  if (scale_Fs > 30 * text_scale) scale_Fs = 30.0f * text_scale;
  if (scale_Fs > 5 * scale_Fs_original) scale_Fs = 5 * scale_Fs_original;
  draw_circles();
}

void shrink_circles() {
  clear_lattice_panel();
  draw_axes();
  color(COLOUR_TEXT);
  scale_Fs = (float)(scale_Fs - scale_Fs * 0.05);
  draw_circles();
}

void draw_lattice_panel() {
  if (too_small) return;
  draw_axes();
  color(COLOUR_TEXT);
  for (int i = 0; i < nof_refl; i++) circle(i, i);
}
