// The strongest peaks of the map marked with a cross and numbered where the map shows them.
#include "display/peaks/peak_marks.h"
#include <cstdio>             // for snprintf
#include "core/state.h"       // for peaks, nof_peaks, PEAKS_MARKED, grid_x, grid_y, Zoom, XFourier, YFourier, text_scale
#include "display/contour.h"  // for tile_to_screen
#include "display/gl/gl.h"    // for color, move2, draw2, sboxfi, cmov2, charstr, COLOUR_PEAK, COLOUR_BACKGROUND

int map_places(float x, float y, float xy[4][2]) {
  if (grid_x <= 0 || grid_y <= 0) return 0;
  // The tile holds two by two cells, the cell's origin at (1/4, 1/4); it has values from one grid
  // step on, and the zoom shows the part that lands in [0, 1] x [0, 1].
  const double z = Zoom, pc = YFourier, qc = XFourier;
  const double p_low = 1.0 / (2 * grid_x), q_low = 1.0 / (2 * grid_y);
  int n = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const double p = 0.25 + (x + i) / 2.0, q = 0.25 + (y + j) / 2.0;
      const double pz = (p - pc) * z + pc, qz = (q - qc) * z + qc;
      if (!(p >= p_low && p <= 1 && q >= q_low && q <= 1 && pz >= 0 && pz <= 1 && qz >= 0 && qz <= 1)) continue;
      if (n == 4) return n;
      tile_to_screen(pz, qz, &xy[n][0], &xy[n][1]);
      ++n;
    }
  return n;
}

void mark_peaks() {
  if (!PEAKS_MARKED) return;
  const int s = text_scale, arm = 4 * s;
  for (int k = 0; k < nof_peaks && k < MARKED_PEAKS; ++k) {
    float xy[4][2];
    const int n = map_places(peaks[k].x, peaks[k].y, xy);
    char number[8];
    const int digits = std::snprintf(number, sizeof number, "%d", k + 1);
    for (int i = 0; i < n; ++i) {
      const float x = xy[i][0], y = xy[i][1];
      color(COLOUR_PEAK);
      move2(x - arm, y);
      draw2(x + arm, y);
      move2(x, y - arm);
      draw2(x, y + arm);
      // The number on a patch of background, so that it reads over contours and shading alike.
      const long left = static_cast<long>(x) + arm + s, bottom = static_cast<long>(y) + s;
      color(COLOUR_BACKGROUND);
      sboxfi(left, bottom - 3 * s, left + 9 * s * digits, bottom + 12 * s);
      color(COLOUR_PEAK);
      cmov2(static_cast<float>(left + s), static_cast<float>(bottom));
      charstr(number);
    }
  }
}
