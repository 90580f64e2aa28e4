// Shaded density: the map filled under its contours with a colour ramp, zero as the background.
//
// Each pixel takes the value of the tile at its centre, found by inverting the screen mapping of
// the contours (screen x follows the place along a alone; y follows both) and interpolating linearly
// between the four tile points around it, so a contour line runs where the shade steps through its
// level. Along a row of pixels the tile coordinates are linear in x, so a pixel costs no division: a
// multiply-add per coordinate for its place, the four loads and the blend, and a multiply for its
// shade. The pixels of a row that lie on the map are found once, as a run, and the colour a value
// takes is worked out without branches: it follows the map's values, which no predictor learns.
#include "display/shading/shading.h"
#include <algorithm>           // for std::min, std::max
#include <cmath>               // for std::floor, std::ceil, std::isfinite
#include <cstring>             // for std::memset
#include <vector>              // for std::vector, a row of shades
#include "core/state.h"        // for Synth, grid_x, grid_y, Zoom, XFourier, YFourier, the panel geometry, SHADED, WIDTH
#include "display/gl/gl.h"     // for gl_pixels, SHADES, COLOUR_SHADE_NEGATIVE, COLOUR_SHADE_POSITIVE

namespace {

// The screen mapping of the contours, p' and q' the zoomed tile coordinates:
// x = x0 + p' xs, y = y0 + (1 - p') drop + q' b_len.
struct Mapping {
  double x0, xs, y0, drop, b_len;
  Mapping()
      : x0(synthXstart), xs(Xscale), y0(synthYstart), drop(static_cast<double>(Xscale) * TANBH),
        b_len(Yscale - static_cast<double>(Xscale) * TANBH) {}
  bool usable() const { return std::isfinite(x0 + xs + y0 + drop + b_len) && xs > 0 && b_len > 0; }
};

bool have_map() { return Synth != nullptr && grid_x > 0 && grid_y > 0 && Mapping().usable(); }

}  // namespace

bool shading_box(int *x_first, int *x_last, int *y_first, int *y_last) {
  if (!have_map()) return false;
  const Mapping m;
  const double y_low = m.y0 + std::min(0.0, m.drop), y_high = m.y0 + std::max(0.0, m.drop) + m.b_len;
  // Within the screen, which also keeps the conversions in range.
  const double right = WIDTH - 1, top = HEIGHT - 1;
  *x_first = static_cast<int>(std::ceil(std::min(std::max(m.x0, 0.0), right + 1)));
  *x_last = static_cast<int>(std::floor(std::min(std::max(m.x0 + m.xs, -1.0), right)));
  *y_first = static_cast<int>(std::ceil(std::min(std::max(y_low, 0.0), top + 1)));
  *y_last = static_cast<int>(std::floor(std::min(std::max(y_high, -1.0), top)));
  return *x_first <= *x_last && *y_first <= *y_last;
}

void shade_row(int y, int x_first, int n, unsigned char *out) {
  std::memset(out, 0, static_cast<size_t>(n));
  if (!have_map()) return;
  const Mapping m;
  const int W = 2 * grid_x, H = 2 * grid_y;
  const double z = Zoom, pc = YFourier, qc = XFourier;
  const double highest = static_cast<double>(max_map) * scale_map, lowest = min_map;
  // A value v is SHADES v / highest above zero and SHADES v / lowest below it; of the two products the
  // one that counts is the larger (the other is negative).
  const float up_scale = highest > 0 ? static_cast<float>(SHADES / highest) : 0.0f;
  const float down_scale = lowest < 0 ? static_cast<float>(SHADES / lowest) : 0.0f;
  // The colour of shade s below zero (colour[s]) and above it (colour[SHADES + s]); shade 0 is none.
  unsigned char colour[2 * SHADES];
  for (int s = 0; s < SHADES; ++s) {
    colour[s] = static_cast<unsigned char>(s ? COLOUR_SHADE_NEGATIVE + s : 0);
    colour[SHADES + s] = static_cast<unsigned char>(s ? COLOUR_SHADE_POSITIVE + s : 0);
  }
  // Zoomed tile coordinates pz = (x - x0) / xs and qz = (y - y0 - (1 - pz) drop) / b_len, and the place
  // among the tile's points u = ((pz - pc) / z + pc) W, v = ((qz - qc) / z + qc) H, at x = x_first + i.
  const double pz0 = (x_first - m.x0) / m.xs, dpz = 1 / m.xs;
  const double qz0 = (y - m.y0 - (1.0 - pz0) * m.drop) / m.b_len, dqz = dpz * m.drop / m.b_len;
  const double u0 = ((pz0 - pc) / z + pc) * W, du = dpz / z * W;
  const double v0 = ((qz0 - qc) / z + qc) * H, dv = dqz / z * H;
  // Pixel i is on the map when its four coordinates lie in range; each is linear in i, so the pixels
  // on the map are one run. The run is found from the bounds, then checked pixel by pixel at its ends,
  // so that it holds exactly the pixels that pass the test (whatever the rounding of the bounds).
  auto on_map = [&](long i) {
    const double pz = pz0 + i * dpz, qz = qz0 + i * dqz, u = u0 + i * du, v = v0 + i * dv;
    return pz >= 0 && pz <= 1 && qz >= 0 && qz <= 1 && u >= 1 && u <= W && v >= 1 && v <= H;
  };
  double lo = 0, hi = n - 1;
  auto within = [&](double start, double step, double least, double most) {
    if (step == 0) {
      if (!(start >= least && start <= most)) hi = -1;
      return;
    }
    const double a = (least - start) / step, b = (most - start) / step;
    lo = std::max(lo, std::ceil(std::min(a, b)));
    hi = std::min(hi, std::floor(std::max(a, b)));
  };
  within(pz0, dpz, 0, 1);
  within(qz0, dqz, 0, 1);
  within(u0, du, 1, W);
  within(v0, dv, 1, H);
  if (!(lo <= hi)) return;  // none, or a bound that is not a number
  long first = static_cast<long>(lo), last = static_cast<long>(hi);
  while (first <= last && !on_map(first)) ++first;
  while (last >= first && !on_map(last)) --last;
  while (first > 0 && on_map(first - 1)) --first;
  while (last + 1 < n && on_map(last + 1)) ++last;

  // No branch but the loop's: the sign and size of a value pick its colour from the table.
  float *const *rows = Synth[1];
  for (long i = first; i <= last; ++i) {
    const double u = u0 + i * du, v = v0 + i * dv;
    const int j = std::min(static_cast<int>(u), W - 1), r = std::min(static_cast<int>(v), H - 1);
    const float fu = static_cast<float>(u - j), fv = static_cast<float>(v - r);
    const float *low = rows[r], *high = rows[r + 1];
    const float value = (1 - fv) * (low[j] + fu * (low[j + 1] - low[j])) + fv * (high[j] + fu * (high[j + 1] - high[j]));
    const float up = value * up_scale, down = value * down_scale;
    float shade = up > down ? up : down;
    shade = shade > 0 ? shade : 0;  // not a number is no shade
    shade = shade < SHADES - 1 ? shade : SHADES - 1;
    out[i] = colour[(value > 0) * SHADES + static_cast<int>(shade)];
  }
}

void shade_map() {
  int x_first, x_last, y_first, y_last;
  if (!SHADED || !shading_box(&x_first, &x_last, &y_first, &y_last)) return;
  const int n = x_last - x_first + 1;
  static std::vector<unsigned char> row;
  row.resize(n);
  for (int y = y_first; y <= y_last; ++y) {
    shade_row(y, x_first, n, row.data());
    // Runs of shaded pixels only: the background between them is the panel's own.
    for (int i = 0; i < n;) {
      if (!row[i]) {
        ++i;
        continue;
      }
      int end = i + 1;
      while (end < n && row[end]) ++end;
      gl_pixels(x_first + i, y, row.data() + i, end - i);
      i = end;
    }
  }
}
