// Contouring of the display tile: the cell frame, the labels and the one cell walk of screen and page.
#include "display/contour.h"
#include <cmath>    // for fabs, floor, ceil
#include <cstdint>  // for uint8_t, uint32_t
#include <vector>   // for std::vector, the buffers kept between maps
#include "core/state.h"     // for Synth, grid_x, grid_y, contours, nof_contours, Zoom, XFourier, YFourier, ...
#include "display/gl/gl.h"  // for color, move2, draw2, pnt2, cmov2, charstr

void tile_to_screen(float p, float q, float *sx, float *sy) {
  *sx = (float)(synthXstart + (double)p * Xscale);
  *sy = (float)(synthYstart + (1.0 - p) * Xscale * TANBH + (double)q * (Yscale - (double)Xscale * TANBH));
}

int cell_frame(float lines[4][4]) {
  const double dx = (float)(1.0 / (2.0 * grid_x)), dy = (float)(1.0 / (2.0 * grid_y));
  const double z = Zoom, pc = YFourier, qc = XFourier;
  auto zp = [&](double p) { return (p - pc) * z + pc; };
  auto zq = [&](double q) { return (q - qc) * z + qc; };
  auto set = [&](int i, double p1, double q1, double p2, double q2) {
    lines[i][0] = (float)zp(p1);
    lines[i][1] = (float)zq(q1);
    lines[i][2] = (float)zp(p2);
    lines[i][3] = (float)zq(q2);
  };
  if (Zoom <= 1) {
    // The cell edges run across the whole shrunken tile.
    set(0, dx, 0.25, 1, 0.25);
    set(1, dx, 0.75, 1, 0.75);
    set(2, 0.25, dy, 0.25, 1);
    set(3, 0.75, dy, 0.75, 1);
    return 4;
  }
  if (!(zp(0.25) > 0 && zq(0.75) < 1 && zp(0.75) < 1 && zq(0.25) > 0)) return 0;
  set(0, 0.25, 0.25, 0.75, 0.25);
  set(1, 0.25, 0.75, 0.75, 0.75);
  set(2, 0.25, 0.25, 0.25, 0.75);
  set(3, 0.75, 0.25, 0.75, 0.75);
  return 4;
}

namespace {

// The screen: one colour per level, a line per two-point cell, dots otherwise.
struct ScreenSink {
  void level(int i) { color(contours[i] < 1 ? COLOUR_LOW_CONTOUR : COLOUR_TEXT); }
  void segment(float x1, float y1, float x2, float y2) {
    move2(x1, y1);
    draw2(x2, y2);
  }
  void points(const float *xy, int n) {
    for (int i = 0; i < n; i++) pnt2(xy[2 * i], xy[2 * i + 1]);
  }
};

// Any other consumer (the PostScript page) through the virtual interface.
struct ForwardSink {
  ContourSink &to;
  void level(int i) { to.level(i); }
  void segment(float x1, float y1, float x2, float y2) { to.segment(x1, y1, x2, y2); }
  void points(const float *xy, int n) { to.points(xy, n); }
};

// Buffers kept between maps, so that a warm walk allocates nothing.
std::vector<uint8_t> row_lo[2], row_hi[2];   // per point of two tile rows: levels below, levels at or below
std::vector<uint8_t> cell_lo, cell_hi;       // per visible cell: the levels it may cross, [lo, hi)
std::vector<uint32_t> cell_pairs;            // (row, column) of the cells to visit, level by level
uint32_t level_count[MAX_CONTOURS + 1];
uint32_t level_next[MAX_CONTOURS + 1];
constexpr int NOF_BUCKETS = 1024;            // value buckets between the lowest and the highest level
int bucket_first[NOF_BUCKETS];               // levels below the lower edge of each bucket (about)
// At most this many visits per visible cell are sorted at once; more (a noise-like map) are done
// in groups of levels, which bounds the buffer.
constexpr size_t MAX_VISITS_PER_CELL = 4;

// Level search in the sorted levels: lo = levels below v, hi = levels at or below v.
struct LevelIndex {
  const float *lev;
  int n;
  float first, last;
  double inv_width;

  void setup(const float *levels, int count) {
    lev = levels;
    n = count;
    first = lev[0];
    last = lev[n - 1];
    const double width = ((double)last - first) / NOF_BUCKETS;
    inv_width = width > 0 ? 1.0 / width : 0.0;
    int k = 0;
    for (int b = 0; b < NOF_BUCKETS; b++) {
      const double edge = first + b * width;
      while (k < n && lev[k] < edge) k++;
      bucket_first[b] = k;
    }
  }

  void classify(float v, uint8_t *lo, uint8_t *hi) const {
    if (v < first) {
      *lo = *hi = 0;
    } else if (v > last) {
      *lo = *hi = (uint8_t)n;
    } else if (v != v) {
      // A missing value widens no cell's range.
      *lo = (uint8_t)n;
      *hi = 0;
    } else {
      int b = (int)(((double)v - first) * inv_width);
      if (b >= NOF_BUCKETS) b = NOF_BUCKETS - 1;
      int k = bucket_first[b];
      while (k < n && lev[k] < v) k++;
      while (k > 0 && lev[k - 1] >= v) k--;
      int h = k;
      while (h < n && lev[h] <= v) h++;
      *lo = (uint8_t)k;
      *hi = (uint8_t)h;
    }
  }
};

// Crossing fraction from v1 towards v2; an edge lying wholly on the level gives its first corner.
inline double fraction(float v1, float v2, float level) {
  if (v1 == v2) return 0.0;
  return std::fabs((double)v1 - level) / std::fabs((double)v1 - v2);
}

// Range [first, last] of cell indices (along one tile axis, cells first..count) whose
// interval [i, i+1]*step can reach the zoom window; the margin keeps rounding on the safe side.
void visible_cells(double step, double centre, double z, int count, int *first, int *last) {
  *first = 1;
  *last = count;
  if (!(z > 0)) return;
  const double margin = 1e-6;
  const double lo = centre - centre / z - margin, hi = centre + (1.0 - centre) / z + margin;
  const double f = std::floor(lo / step) - 1, l = std::ceil(hi / step);
  if (f > *first) *first = f > count ? count + 1 : (int)f;
  if (l < *last) *last = l < 0 ? 0 : (int)l;
}

template <class Sink>
void walk(Sink &sink) {
  int nlev = nof_contours;
  if (nlev > MAX_CONTOURS) nlev = MAX_CONTOURS;
  if (nlev <= 0 || Synth == nullptr || grid_x <= 0 || grid_y <= 0) return;
  const int W = 2 * grid_x, H = 2 * grid_y;
  const float dx = (float)(1.0 / (2.0 * grid_x)), dy = (float)(1.0 / (2.0 * grid_y));
  const double step_p = 1.0 / W, step_q = 1.0 / H;
  const double z = Zoom, pc = YFourier, qc = XFourier;

  // Cells that can show anything at this zoom: columns j0..j1, rows (by their lower row) m0..m1.
  int j0, j1, m0, m1;
  visible_cells(step_p, pc, z, W - 1, &j0, &j1);
  visible_cells(step_q, qc, z, H - 1, &m0, &m1);
  const int ncol = j1 - j0 + 1, nrow = m1 - m0 + 1;

  LevelIndex index;
  index.setup(contours, nlev);
  for (int k = 0; k <= nlev; k++) level_count[k] = 0;
  int shift = 1;
  while ((1 << shift) <= W) shift++;
  const uint32_t jmask = (1u << shift) - 1;

  if (ncol > 0 && nrow > 0) {
    const size_t ncells = (size_t)ncol * nrow;
    if (cell_lo.size() < ncells) {
      cell_lo.resize(ncells);
      cell_hi.resize(ncells);
    }
    for (int r = 0; r < 2; r++) {
      if (row_lo[r].size() < (size_t)ncol + 1) {
        row_lo[r].resize(ncol + 1);
        row_hi[r].resize(ncol + 1);
      }
    }
    // Rows from the top down, each cell from the level indices of its four corners.
    int cur = 0;
    const float *top = Synth[1][m1 + 1];
    for (int c = 0; c <= ncol; c++) index.classify(top[j0 + c], &row_lo[cur][c], &row_hi[cur][c]);
    for (int m = m1, r = 0; m >= m0; m--, r++) {
      const int low = cur ^ 1;
      const float *row = Synth[1][m];
      uint8_t *llo = row_lo[low].data(), *lhi = row_hi[low].data();
      const uint8_t *ulo = row_lo[cur].data(), *uhi = row_hi[cur].data();
      for (int c = 0; c <= ncol; c++) index.classify(row[j0 + c], &llo[c], &lhi[c]);
      uint8_t *clo = &cell_lo[(size_t)r * ncol], *chi = &cell_hi[(size_t)r * ncol];
      for (int c = 0; c < ncol; c++) {
        uint8_t a = ulo[c] < ulo[c + 1] ? ulo[c] : ulo[c + 1];
        uint8_t b = llo[c] < llo[c + 1] ? llo[c] : llo[c + 1];
        uint8_t e = uhi[c] > uhi[c + 1] ? uhi[c] : uhi[c + 1];
        uint8_t f = lhi[c] > lhi[c + 1] ? lhi[c] : lhi[c + 1];
        clo[c] = a < b ? a : b;
        chi[c] = e > f ? e : f;
      }
      for (int c = 0; c < ncol; c++) {
        if (clo[c] < chi[c]) {
          level_count[clo[c]]++;
          level_count[chi[c]]--;
        }
      }
      cur = low;
    }
    // From differences to counts per level.
    uint32_t run = 0;
    for (int k = 0; k < nlev; k++) {
      run += level_count[k];
      level_count[k] = run;
    }
  }

  const float *lev = contours;
  const size_t cap = ncol > 0 && nrow > 0 ? MAX_VISITS_PER_CELL * (size_t)ncol * nrow : 0;
  int k0 = 0;
  while (k0 < nlev) {
    // A group of levels whose visits fit the buffer (a single level always does).
    size_t total = level_count[k0];
    int k1 = k0 + 1;
    while (k1 < nlev && total + level_count[k1] <= cap) total += level_count[k1++];
    if (cell_pairs.size() < total) cell_pairs.resize(total);
    uint32_t at = 0;
    for (int k = k0; k < k1; k++) {
      level_next[k] = at;
      at += level_count[k];
    }
    if (total > 0) {
      for (int r = 0; r < nrow; r++) {
        const uint8_t *clo = &cell_lo[(size_t)r * ncol], *chi = &cell_hi[(size_t)r * ncol];
        const uint32_t n_up = (uint32_t)(m1 + 1 - r) << shift;
        for (int c = 0; c < ncol; c++) {
          int lo = clo[c], hi = chi[c];
          if (lo < k0) lo = k0;
          if (hi > k1) hi = k1;
          for (int k = lo; k < hi; k++) cell_pairs[level_next[k]++] = n_up | (uint32_t)(j0 + c);
        }
      }
    }
    // level_next[k] now ends level k's visits; they start where level k-1's end.
    uint32_t begin = 0;
    for (int k = k0; k < k1; k++) {
      sink.level(k);
      const uint32_t end = level_next[k];
      const float L = lev[k];
      for (uint32_t e = begin; e < end; e++) {
        const int n = (int)(cell_pairs[e] >> shift), j = (int)(cell_pairs[e] & jmask);
        const float *up = Synth[1][n], *dn = Synth[1][n - 1];
        const float A = up[j], D = up[j + 1], B = dn[j], C = dn[j + 1];
        const double p_left = (double)j / W, p_right = (double)(j + 1) / W;
        const double q_up = (double)n / H, q_down = (double)(n - 1) / H;
        double pq[8];
        int m = 0;
        if ((A - L) * (B - L) <= 0) {
          pq[m++] = p_left;
          pq[m++] = q_up - dy * fraction(A, B, L);
        }
        if ((B - L) * (C - L) <= 0) {
          pq[m++] = p_left + dx * fraction(B, C, L);
          pq[m++] = q_down;
        }
        if ((D - L) * (C - L) <= 0) {
          pq[m++] = p_right;
          pq[m++] = q_up - dy * fraction(D, C, L);
        }
        if ((A - L) * (D - L) <= 0) {
          pq[m++] = p_left + dx * fraction(A, D, L);
          pq[m++] = q_up;
        }
        if (m == 0) continue;
        bool inside = true;
        for (int i = 0; i < m; i += 2) {
          pq[i] = (pq[i] - pc) * z + pc;
          pq[i + 1] = (pq[i + 1] - qc) * z + qc;
          if (!(pq[i] >= 0 && pq[i] <= 1 && pq[i + 1] >= 0 && pq[i + 1] <= 1)) inside = false;
        }
        if (!inside) continue;
        float xy[8];
        for (int i = 0; i < m; i += 2) tile_to_screen((float)pq[i], (float)pq[i + 1], &xy[i], &xy[i + 1]);
        if (m == 4)
          sink.segment(xy[0], xy[1], xy[2], xy[3]);
        else
          sink.points(xy, m / 2);
      }
      begin = end;
    }
    k0 = k1;
  }
}

}  // namespace

void walk_contours(ContourSink &sink) {
  ForwardSink forward{sink};
  walk(forward);
}

void contour() {
  color(COLOUR_AXES);
  float lines[4][4];
  if (cell_frame(lines) == 4) {
    float x, y;
    for (auto &l : lines) {
      tile_to_screen(l[0], l[1], &x, &y);
      move2(x, y);
      tile_to_screen(l[2], l[3], &x, &y);
      draw2(x, y);
    }
    const double z = Zoom, pc = YFourier, qc = XFourier;
    struct Label {
      double p, q;
      float ox, oy;
      const char *text;
    };
    const Label labels[3] = {{0.25, 0.75, -8, 8, "b"}, {0.25, 0.25, -8, -8, "0"}, {0.75, 0.25, 8, -8, "a"}};
    for (const Label &label : labels) {
      tile_to_screen((float)((label.p - pc) * z + pc), (float)((label.q - qc) * z + qc), &x, &y);
      cmov2(x + label.ox, y + label.oy);
      charstr(label.text);
    }
  }
  ScreenSink screen;
  walk(screen);
}
