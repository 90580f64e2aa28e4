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

namespace {

// The ink of a label's letter (h and k have no descenders): 9 pixels wide and 12 high above its base
// line, times the text scale.
struct Cell {
  float left, bottom, right, top;
};
Cell cell_at(float x, float y) {
  const float s = static_cast<float>(text_scale);
  return {x, y, x + 9 * s, y + 12 * s};
}

// Whether the disc of a circle (centre and radius as drawn) comes within a pixel of the cell.
bool disc_meets(const Cell &c, float cx, float cy, float radius) {
  const float dx = cx < c.left ? c.left - cx : cx > c.right ? cx - c.right : 0;
  const float dy = cy < c.bottom ? c.bottom - cy : cy > c.top ? cy - c.top : 0;
  const float reach = radius + 1;
  return dx * dx + dy * dy <= reach * reach;
}

// Whether the line from (x0, y0) to (x1, y1) crosses the cell (clipped against its four sides).
bool line_meets(const Cell &c, float x0, float y0, float x1, float y1) {
  float t0 = 0, t1 = 1;
  const float dx = x1 - x0, dy = y1 - y0;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {x0 - c.left, c.right - x0, y0 - c.bottom, c.top - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    if (p[i] < 0 && t > t0) t0 = t;
    if (p[i] > 0 && t < t1) t1 = t;
    if (t0 > t1) return false;
  }
  return true;
}

// Where a label may stand: inside the panel, clear of every circle as drawn now, of both axes and of
// the other label.
bool free_for_label(const Cell &c, const float (&x)[4], const float (&y)[4], const Cell *other) {
  if (c.left < 0 || c.right > transWidth || c.bottom < lattice_bottom || c.top > lattice_top) return false;
  if (line_meets(c, x[0], y[0], x[1], y[1]) || line_meets(c, x[2], y[2], x[3], y[3])) return false;
  if (other && c.left < other->right && other->left < c.right && c.bottom < other->top && other->bottom < c.top)
    return false;
  for (int i = 0; i < nof_refl; i++) {
    float cx, cy;
    lattice_to_screen(refl[i].x_star, refl[i].y_star, &cx, &cy);
    const float radius = static_cast<float>(static_cast<int>(refl[i].rel_F * scale_Fs));
    if (disc_meets(c, static_cast<float>(static_cast<int>(cx)), static_cast<float>(static_cast<int>(cy)), radius))
      return false;
  }
  return true;
}

// The base-line start of a label that would stand at (px, py): there when that place is free, else the
// nearest free place found on rings around it, else there after all.
void place_label(float px, float py, const float (&x)[4], const float (&y)[4], const Cell *other, float *lx, float *ly) {
  constexpr int DIRECTIONS = 16, RINGS = 24;
  constexpr double TURN = 6.283185307179586;
  const float step = 2.0f * static_cast<float>(text_scale);
  *lx = px;
  *ly = py;
  if (free_for_label(cell_at(px, py), x, y, other)) return;
  for (int ring = 1; ring <= RINGS; ++ring)
    for (int d = 0; d < DIRECTIONS; ++d) {
      const double a = TURN * d / DIRECTIONS;
      const float qx = px + ring * step * static_cast<float>(std::cos(a));
      const float qy = py + ring * step * static_cast<float>(std::sin(a));
      if (!free_for_label(cell_at(qx, qy), x, y, other)) continue;
      *lx = qx;
      *ly = qy;
      return;
    }
}

}  // namespace

void draw_axes() {
  if (too_small) return;
  float x[4], y[4];  // the ends of the h axis, then of the k axis
  for (int e = 0; e < 4; ++e) lattice_to_screen(axes[2 * e], axes[2 * e + 1], &x[e], &y[e]);
  // "h" right of the h axis's end and "k" above the k axis's end, unless a circle is there: a strong
  // reflection on an axis's last point would hide its letter.
  float hx, hy, kx, ky;
  place_label(x[1] + 2, y[1], x, y, nullptr, &hx, &hy);
  const Cell h_cell = cell_at(hx, hy);
  place_label(x[3], y[3] + 2, x, y, &h_cell, &kx, &ky);
  color(COLOUR_AXES);
  move2(x[0], y[0]);
  draw2(x[1], y[1]);
  cmov2(hx, hy);
  charstr("h");
  move2(x[2], y[2]);
  draw2(x[3], y[3]);
  cmov2(kx, ky);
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
