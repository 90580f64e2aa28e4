// The reciprocal-lattice panel: the h and k axes and one filled circle per reflection record.
#include "display/lattice.h"
#include <cmath>            // for cos, sin
#include "core/state.h"     // for refl, nof_refl, nof_refl_unique, group, plane_group, axes, scale_trans, ...
#include "display/gl/gl.h"  // for color, move2, draw2, cmov2, charstr, circfs, sboxfi

// Screen point of a place (x, y) in reciprocal Angstrom, in single precision.
static float screen_x(float x) { return x * scale_trans + Xtrans; }
static float screen_y(float y) { return y * scale_trans + Ytrans; }

// Circle of record i with the radius of record r; centre and radius cut toward zero.
static void circle(int i, int r) {
  const Reflection &c = refl[i];
  circfs((short)(int)screen_x(c.x_star), (short)(int)screen_y(c.y_star), (short)(int)(refl[r].rel_F * scale_Fs));
}

int circle_color(int i) {
  if (refl[i].phased != 1.0f) return COLOUR_TEXT;
  return refl[i].F > 0 ? COLOUR_PLUS : COLOUR_MINUS;
}

void draw_axes() {
  color(COLOUR_AXES);
  move2(screen_x(axes[0]), screen_y(axes[1]));
  draw2(screen_x(axes[2]), screen_y(axes[3]));
  cmov2(screen_x(axes[2]) + 2, screen_y(axes[3]));
  charstr("h");
  move2(screen_x(axes[4]), screen_y(axes[5]));
  draw2(screen_x(axes[6]), screen_y(axes[7]));
  cmov2(screen_x(axes[6]), screen_y(axes[7]) + 2);
  charstr("k");
}

void draw_circles() {
  for (int i = 0; i < nof_refl; i++) {
    color(circle_color(i));
    circle(i, i);
  }
}

void draw_symmetry_set(int u, int r, CircleColours rule) {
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

// A ring drawn 3 pixels outside each circle of the set, so that the circles themselves stay as they are.
void draw_symmetry_outline(int u, int r, int colour) {
  constexpr int SEGMENTS = 32;
  constexpr double TURN = 6.283185307179586;
  const int ops = group[plane_group][0];
  const float radius = static_cast<float>(static_cast<int>(refl[r].rel_F * scale_Fs) + 3);
  color(colour);
  for (int j = 0; j <= ops; j++) {
    const Reflection &c = refl[u + j * nof_refl_unique];
    const float x = static_cast<float>(static_cast<int>(screen_x(c.x_star)));
    const float y = static_cast<float>(static_cast<int>(screen_y(c.y_star)));
    move2(x + radius, y);
    for (int s = 1; s <= SEGMENTS; s++) {
      const double a = TURN * s / SEGMENTS;
      draw2(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
  }
}

void clear_lattice_panel() {
  color(COLOUR_BACKGROUND);
  sboxfi(0, 20, (long)(transWidth + 10), HEIGHT - 425);
}

void grow_circles() {
  scale_Fs = (float)(scale_Fs + scale_Fs * 0.05);
  if (scale_Fs > 30) scale_Fs = 30;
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
  draw_axes();
  color(COLOUR_TEXT);
  for (int i = 0; i < nof_refl; i++) circle(i, i);
}
