// Contouring of the display tile: the cell frame, the labels and the one cell walk of screen and page.
//
// The cell walk gives, level by level and within a level row by row from the top and cell by cell
// from the left, what the plain walk in tests/display/test_contour.cpp (`plain_walk`) gives: each
// cell's crossed edges in the order left, lower, right, upper, the crossing point of each by linear
// interpolation, a segment for two points and dots otherwise. It is fast because it does little
// per cell: every point of the tile gets its level index once (a byte, from a bucket table); a cell's
// range of crossed levels is the span of its corners' indices, kept for the visible tile, so each
// level finds its cells eight at a time with byte arithmetic; when the tile repeats the unit cell
// bit for bit (checked, as superposition tiles need not), one cell's worth of indices and ranges is
// worked out and copied; the points of all four edges are worked out at once, and the crossed ones
// picked after. Any change here is checked against the plain walk by the tests.
#include "display/contour.h"
#include <algorithm>           // for std::min, std::max
#include <atomic>              // for std::atomic, the strips taken and the helper's state
#include <cfloat>              // for FLT_MAX
#include <chrono>              // for the helper's time awake
#include <climits>             // for INT_MIN, INT_MAX
#include <cmath>               // for fabs, floor, ceil, INFINITY
#include <condition_variable>  // for std::condition_variable, the helper thread's wake-up
#include <cstdint>             // for uint8_t, uint64_t
#include <cstdlib>             // for getenv
#include <cstring>             // for memcpy, strcmp
#include <mutex>               // for std::mutex
#include <thread>              // for std::thread, the second thread of the map
#include <vector>              // for std::vector, the buffers kept between maps
#include "core/state.h"     // for Synth, grid_x, grid_y, contours, nof_contours, Zoom, XFourier, YFourier, ...
#include "display/gl/gl.h"  // for color, move2, draw2, pnt2, cmov2, charstr, the strip drawing
#include "core/fail.h"         // for fatal

namespace {
// The terms of the screen mapping, taken from the panel geometry once per walk.
struct ScreenMap {
  double x0, xs, y0, drop, b_len;
  ScreenMap()
      : x0(synthXstart), xs(Xscale), y0(synthYstart), drop((double)Xscale * TANBH),
        b_len(Yscale - (double)Xscale * TANBH) {}
  void apply(double p, double q, float *sx, float *sy) const {
    *sx = (float)(x0 + p * xs);
    *sy = (float)(y0 + (1.0 - p) * drop + q * b_len);
  }
};
}  // namespace

void tile_to_screen(double p, double q, float *sx, float *sy) { ScreenMap().apply(p, q, sx, sy); }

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

// The colour of level i on the screen.
int level_colour(int i) { return contours[i] < 1 ? COLOUR_LOW_CONTOUR : COLOUR_TEXT; }

// The screen: one colour per level, a line per two-point cell, dots otherwise.
struct ScreenSink {
  void level(int i) { color(level_colour(i)); }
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
std::vector<uint8_t> cell_lo, cell_hi;       // per visible cell, row by row: the levels it may cross, [lo, hi)
std::vector<uint8_t> row_lo_min, row_hi_max; // per row of cells: the levels any of its cells may cross
std::vector<double> p_of, q_of;              // tile coordinates of the columns and rows
// Zoomed, and the screen terms that follow from a column or a row alone: x, and y without the
// part along b, of a column; the part along b of a row.
std::vector<double> zp_of, zq_of, x_of, y_less_q_of, y_of_q_of;
std::vector<uint16_t> row_cells[2];          // per thread: the cells of a row that a level crosses
constexpr int NOF_BUCKETS = 4096;            // value buckets between the lowest and the highest level

// Level indices (0..levels, and levels for a missing value) are bytes, and the crossing test
// takes eight cells at a time in a word: 0x80 + k - lo and hi + 0x7f - k must stay within a byte
// for every level k and index lo, hi, so that no byte borrows from or carries into the next.
static_assert(MAX_CONTOURS <= 127, "level indices are bytes tested eight to a word without carries");
// Bucket starts are level indices too.
static_assert(MAX_CONTOURS <= 255, "bucket_first holds level indices as bytes");
// A cell's place in its row is a uint16_t: a row has at most 2 * 1024 - 1 cells (grids stop at 1024).
constexpr int LARGEST_GRID = 1024;
static_assert(2 * LARGEST_GRID - 1 <= UINT16_MAX, "cell places fit in row_cells");
// Cells are tested and listed a word of eight at a time.
constexpr int CELLS_PER_WORD = 8;
// Per bucket: the levels in lower buckets, the one level in the bucket (+inf for none), and
// whether it holds several.
uint8_t bucket_first[NOF_BUCKETS + 2];
float bucket_level[NOF_BUCKETS + 2];
uint8_t bucket_several[NOF_BUCKETS + 2];

// Level search in the ascending levels: lo = levels below v, hi = levels at or below v.
// A value's bucket is a monotone function of it, so a level in a lower bucket lies below the
// value and one in a higher bucket above it; only a level in the same bucket is compared.
struct LevelIndex {
  const float *lev;
  int n;
  float first, inv_width;
  bool finite = true;  // no infinite or missing value seen

  // Bucket of a value plus one (0 for the values below the lowest level).
  // The clamps are written so that they compile to minimum and maximum instructions rather than
  // branches: about half of a map lies below its lowest level.
  int bucket(float v) const {
    float t = (v - first) * inv_width + 1.0f;
    t = t > 0.0f ? t : 0.0f;
    t = t < NOF_BUCKETS + 1.0f ? t : NOF_BUCKETS + 1.0f;
    return (int)t;
  }

  void setup(const float *levels, int count) {
    lev = levels;
    n = count;
    first = lev[0];
    const double width = ((double)lev[n - 1] - first) / NOF_BUCKETS;
    inv_width = width > 0 && 1.0 / width < FLT_MAX ? (float)(1.0 / width) : 1.0f;
    for (int b = 0; b < NOF_BUCKETS + 2; b++) {
      bucket_level[b] = INFINITY;
      bucket_several[b] = 0;
    }
    int k = 0;
    for (int b = 0; b < NOF_BUCKETS + 2; b++) {
      bucket_first[b] = (uint8_t)k;
      int in = 0;
      while (k < n && bucket(lev[k]) == b) {
        bucket_level[b] = lev[k++];
        in++;
      }
      bucket_several[b] = in > 1;
    }
  }

  // Classifies count values of a row. The fields are copied into locals first: the byte stores
  // could otherwise alias them and force a reload per value.
  void classify_row(const float *v, int count, uint8_t *lo, uint8_t *hi) {
    const LevelIndex ix = *this;
    bool all_finite = true;
    for (int c = 0; c < count; c++) {
      const float x = v[c];
      if (!(std::fabs(x) <= FLT_MAX)) {
        all_finite = false;
        if (x != x) {
          // A missing value widens no cell's range.
          lo[c] = (uint8_t)ix.n;
          hi[c] = 0;
          continue;
        }
      }
      const int b = ix.bucket(x);
      int k = bucket_first[b];
      if (bucket_several[b]) {
        while (k < ix.n && ix.lev[k] < x) k++;
        int h = k;
        while (h < ix.n && ix.lev[h] <= x) h++;
        lo[c] = (uint8_t)k;
        hi[c] = (uint8_t)h;
        continue;
      }
      const float level = bucket_level[b];
      lo[c] = (uint8_t)(k + (x > level));
      hi[c] = (uint8_t)(k + (x >= level));
    }
    if (!all_finite) finite = false;
  }
};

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

// Range of levels of each cell of a row: the lowest lo and the highest hi of its four corners.
// Returns the row's lowest lo and highest hi through row_lo, row_hi.
void cell_ranges(const uint8_t *ulo, const uint8_t *uhi, const uint8_t *llo, const uint8_t *lhi, uint8_t *clo,
                 uint8_t *chi, int ncol, uint8_t *row_lo, uint8_t *row_hi) {
  typedef uint8_t bytes16 __attribute__((vector_size(16)));
  bytes16 low = {}, high = {};
  low = ~low;
  int c = 0;
  for (; c + 16 <= ncol; c += 16) {
    bytes16 a, b, d, e, f, g, h, i;
    std::memcpy(&a, ulo + c, 16);
    std::memcpy(&b, ulo + c + 1, 16);
    std::memcpy(&d, llo + c, 16);
    std::memcpy(&e, llo + c + 1, 16);
    std::memcpy(&f, uhi + c, 16);
    std::memcpy(&g, uhi + c + 1, 16);
    std::memcpy(&h, lhi + c, 16);
    std::memcpy(&i, lhi + c + 1, 16);
    a = a < b ? a : b;
    d = d < e ? d : e;
    a = a < d ? a : d;
    f = f > g ? f : g;
    h = h > i ? h : i;
    f = f > h ? f : h;
    low = low < a ? low : a;
    high = high > f ? high : f;
    std::memcpy(clo + c, &a, 16);
    std::memcpy(chi + c, &f, 16);
  }
  uint8_t lo_min = 255, hi_max = 0;
  for (int b = 0; b < 16; b++) {
    lo_min = std::min(lo_min, low[b]);
    hi_max = std::max(hi_max, high[b]);
  }
  for (; c < ncol; c++) {
    const uint8_t a = ulo[c] < ulo[c + 1] ? ulo[c] : ulo[c + 1];
    const uint8_t b = llo[c] < llo[c + 1] ? llo[c] : llo[c + 1];
    const uint8_t e = uhi[c] > uhi[c + 1] ? uhi[c] : uhi[c + 1];
    const uint8_t f = lhi[c] > lhi[c + 1] ? lhi[c] : lhi[c + 1];
    clo[c] = a < b ? a : b;
    chi[c] = e > f ? e : f;
    lo_min = std::min(lo_min, clo[c]);
    hi_max = std::max(hi_max, chi[c]);
  }
  *row_lo = lo_min;
  *row_hi = hi_max;
}

// Whether the first rows of the tile repeat their first grid_x values in the next grid_x columns.
bool repeats_along_rows(int rows) {
  for (int i = 1; i <= rows; i++)
    if (std::memcmp(Synth[1][i] + 1 + grid_x, Synth[1][i] + 1, grid_x * sizeof(float)) != 0) return false;
  return true;
}

// Whether the upper grid_y rows of the tile repeat the lower ones.
bool repeats_down_columns() {
  for (int i = 1; i <= grid_y; i++)
    if (std::memcmp(Synth[1][i + grid_y] + 1, Synth[1][i] + 1, 2 * grid_x * sizeof(float)) != 0) return false;
  return true;
}

inline bool in_window(double p, double q) { return p >= 0 && p <= 1 && q >= 0 && q <= 1; }

typedef float v4f __attribute__((vector_size(16)));
typedef int v4i __attribute__((vector_size(16)));
typedef double v2d __attribute__((vector_size(16)));
typedef long long v2l __attribute__((vector_size(16)));
inline v2d load2(const double *at) {
  v2d v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline v2d abs2(v2d v) { return (v2d)((v2l)v & (v2l){INT64_MAX, INT64_MAX}); }

typedef uint16_t v8u __attribute__((vector_size(16)));
// The listing stores a whole word's places at once, CELLS_PER_WORD of them, of which only the
// crossed ones count. The store for the word at cell w starts at the count so far, at most w, and
// so ends by w + CELLS_PER_WORD, at most the row stride: row_cells needs no room beyond the stride.
static_assert(sizeof(v8u) == CELLS_PER_WORD * sizeof(uint16_t), "one store lists one word of cells");

// Per mask of eight cells: the places of its set bits, lowest first, and how many.
struct SetBits {
  uint16_t at[8] = {};
  int count = 0;
};
struct SetBitTable {
  SetBits of[256];
  constexpr SetBitTable() : of() {
    for (int m = 0; m < 256; m++) {
      for (int b = 0; b < 8; b++)
        if (m >> b & 1) of[m].at[of[m].count++] = (uint16_t)b;
    }
  }
};
constexpr SetBitTable set_bit_table;
constexpr const SetBits *set_bits = set_bit_table.of;

// A cell's corners are named by place: upper left and right (tile row n), lower left and right
// (row n - 1). Its edges, in the order the points are reported, are left (upper left to lower
// left), lower (lower left to lower right), right (upper right to lower right) and upper (upper left
// to upper right); edge e is bit e of a cell's mask of crossed edges.
enum Edge { EDGE_LEFT, EDGE_LOWER, EDGE_RIGHT, EDGE_UPPER, NOF_EDGES };
constexpr int bit(Edge e) { return 1 << e; }
// The walk works out the points of the two upright edges side by side, then those of the two
// level ones: the slot of each edge among the four points.
enum Slot { SLOT_LEFT, SLOT_RIGHT, SLOT_LOWER, SLOT_UPPER };
constexpr uint8_t slot_of[NOF_EDGES] = {SLOT_LEFT, SLOT_LOWER, SLOT_RIGHT, SLOT_UPPER};

// Per mask of crossed edges (bit e for edge e): how many, and the slots of the first two.
struct EdgePair {
  uint8_t count, first, second;
};
constexpr EdgePair edge_pair(unsigned mask) {
  EdgePair pair{0, 0, 0};
  for (uint8_t e = 0; e < NOF_EDGES; e++) {
    if (!(mask >> e & 1)) continue;
    if (pair.count == 0) pair.first = slot_of[e];
    if (pair.count == 1) pair.second = slot_of[e];
    pair.count++;
  }
  return pair;
}
constexpr EdgePair edge_pairs[16] = {edge_pair(0),  edge_pair(1),  edge_pair(2),  edge_pair(3),
                                     edge_pair(4),  edge_pair(5),  edge_pair(6),  edge_pair(7),
                                     edge_pair(8),  edge_pair(9),  edge_pair(10), edge_pair(11),
                                     edge_pair(12), edge_pair(13), edge_pair(14), edge_pair(15)};

// What the level passes of one walk share, worked out once before them.
struct Walk {
  int nlev;                // levels walked
  int j0, m1;              // first visible column of cells, lower row of the top visible row of cells
  int ncol, nrows, stride; // visible cells across and down; cells per row of cell_lo, cell_hi
  float dx, dy;            // half a grid step along a and b in tile coordinates
  double z, pc, qc;        // zoom and its centre
  ScreenMap screen;
  bool check;              // whether each point is tested against the window
};

// Everything up to the level passes: the visible cells, the screen terms of their columns and
// rows, and the level range of each. False when there is nothing to walk (no level is reported).
bool prepare(Walk &walk) {
  int nlev = nof_contours;
  if (nlev > MAX_CONTOURS) nlev = MAX_CONTOURS;
  if (nlev <= 0 || Synth == nullptr || grid_x <= 0 || grid_y <= 0) return false;
  walk.nlev = nlev;
  const int W = 2 * grid_x, H = 2 * grid_y;
  const float dx = (float)(1.0 / (2.0 * grid_x)), dy = (float)(1.0 / (2.0 * grid_y));
  const double step_p = 1.0 / W, step_q = 1.0 / H;
  const double z = Zoom, pc = YFourier, qc = XFourier;
  walk.dx = dx;
  walk.dy = dy;
  walk.z = z;
  walk.pc = pc;
  walk.qc = qc;

  // Cells that can show anything at this zoom: columns j0..j1, rows (by their lower row) m0..m1.
  int j0, j1, m0, m1;
  visible_cells(step_p, pc, z, W - 1, &j0, &j1);
  visible_cells(step_q, qc, z, H - 1, &m0, &m1);
  const int ncol = j1 - j0 + 1, nrow = m1 - m0 + 1;
  walk.j0 = j0;
  walk.m1 = m1;

  if (p_of.size() < (size_t)W + 2) p_of.resize(W + 2);
  if (q_of.size() < (size_t)H + 1) q_of.resize(H + 1);
  for (int j = 0; j <= W + 1; j++) p_of[j] = (double)j / W;
  for (int n = 0; n <= H; n++) q_of[n] = (double)n / H;
  const ScreenMap &screen = walk.screen;
  if (zp_of.size() < (size_t)W + 2) {
    zp_of.resize(W + 2);
    x_of.resize(W + 2);
    y_less_q_of.resize(W + 2);
  }
  if (zq_of.size() < (size_t)H + 1) {
    zq_of.resize(H + 1);
    y_of_q_of.resize(H + 1);
  }
  for (int j = 0; j <= W + 1; j++) {
    zp_of[j] = (p_of[j] - pc) * z + pc;
    x_of[j] = screen.x0 + zp_of[j] * screen.xs;
    y_less_q_of[j] = screen.y0 + (1.0 - zp_of[j]) * screen.drop;
  }
  for (int n = 0; n <= H; n++) {
    zq_of[n] = (q_of[n] - qc) * z + qc;
    y_of_q_of[n] = zq_of[n] * screen.b_len;
  }

  LevelIndex index;
  index.setup(contours, nlev);

  // Rows from the top down; each cell's level range from the level indices of its four corners,
  // kept for the whole visible tile, a row padded to whole words of empty ranges.
  const int stride = (ncol + CELLS_PER_WORD - 1) / CELLS_PER_WORD * CELLS_PER_WORD;
  const int nrows = ncol > 0 && nrow > 0 ? nrow : 0;
  walk.ncol = ncol;
  walk.nrows = nrows;
  walk.stride = stride;
  const size_t ncells = (size_t)stride * nrows;
  if (cell_lo.size() < ncells) {
    cell_lo.resize(ncells);
    cell_hi.resize(ncells);
  }
  for (auto &listed : row_cells)
    if (listed.size() < (size_t)stride) listed.resize(stride);
  if (row_lo_min.size() < (size_t)nrows) {
    row_lo_min.resize(nrows);
    row_hi_max.resize(nrows);
  }
  if (nrows > 0) {
    for (int r = 0; r < 2; r++) {
      if (row_lo[r].size() < (size_t)ncol + 1) {
        row_lo[r].resize(ncol + 1);
        row_hi[r].resize(ncol + 1);
      }
    }
    // The tile is normally two by two copies of the unit cell, checked bit for bit: then a row
    // of points repeats its first grid_x values, and a row of cells the one grid_y rows above.
    const bool rows_repeat = nrows > grid_y && repeats_down_columns();
    const bool columns_repeat = ncol + 1 > grid_x && repeats_along_rows(rows_repeat ? grid_y : 2 * grid_y);
    auto classify = [&](const float *v, uint8_t *lo, uint8_t *hi) {
      const int count = ncol + 1, own = columns_repeat ? grid_x : count;
      index.classify_row(v, own, lo, hi);
      for (int c = own; c < count; c += own) {
        const int len = std::min(own, count - c);
        std::memcpy(lo + c, lo + c - own, len);
        std::memcpy(hi + c, hi + c - own, len);
      }
    };
    const int own_rows = rows_repeat ? grid_y : nrows;
    int cur = 0;
    classify(Synth[1][m1 + 1] + j0, row_lo[cur].data(), row_hi[cur].data());
    for (int r = 0; r < own_rows; r++) {
      const int low = cur ^ 1;
      uint8_t *llo = row_lo[low].data(), *lhi = row_hi[low].data();
      classify(Synth[1][m1 - r] + j0, llo, lhi);
      uint8_t *clo = cell_lo.data() + (size_t)r * stride, *chi = cell_hi.data() + (size_t)r * stride;
      cell_ranges(row_lo[cur].data(), row_hi[cur].data(), llo, lhi, clo, chi, ncol, &row_lo_min[r], &row_hi_max[r]);
      for (int c = ncol; c < stride; c++) clo[c] = chi[c] = 0;
      cur = low;
    }
    for (int r = own_rows; r < nrows; r++) {
      const size_t at = (size_t)r * stride, from = (size_t)(r - grid_y) * stride;
      std::memcpy(&cell_lo[at], &cell_lo[from], stride);
      std::memcpy(&cell_hi[at], &cell_hi[from], stride);
      row_lo_min[r] = row_lo_min[r - grid_y];
      row_hi_max[r] = row_hi_max[r - grid_y];
    }
  }

  // When no point of any cell can leave the window (zoom 1 and below, on a finite tile), the
  // test per point is left out: interpolated places never pass the cell's far corner, and the
  // zoom is monotone.
  const double p_max = p_of[W - 1] + dx > p_of[W] ? p_of[W - 1] + dx : p_of[W];
  const double q_min = q_of[2] - dy < q_of[1] ? q_of[2] - dy : q_of[1];
  walk.check = !index.finite || !(in_window((p_of[1] - pc) * z + pc, (q_min - qc) * z + qc) &&
                                  in_window((p_max - pc) * z + pc, (q_of[H] - qc) * z + qc));
  return true;
}

// A part of the level passes: the visible cells first..last-1 (counted from the first visible
// column) of the rows of cells row_first..row_last-1 (counted from the top), for the levels
// level_first..level_last-1.
struct Part {
  int first, last;
  int row_first, row_last;
  int level_first, level_last;
};

// The level passes over a part: level by level, within a level row by row from the top and
// cell by cell from the left. By cell (BY_CELL), the levels of the part are walked in one pass
// instead, each cell with every level of the part that it crosses before the next cell: the row's
// cells are listed and their values loaded once rather than once per level. That order suits only
// levels of one colour on the screen (see take_strips). listing is the thread's listing buffer.
template <bool BY_CELL, class Sink>
void walk_levels(const Walk &walk, Sink &sink, const Part &part, int listing) {
  const v2d zero2 = {0, 0};
  const int first = part.first, last = part.last;
  const int stride = walk.stride, j0 = walk.j0, m1 = walk.m1;
  const double z = walk.z, pc = walk.pc, qc = walk.qc;
  const float dx = walk.dx, dy = walk.dy;
  const bool check = walk.check;
  const ScreenMap &screen = walk.screen;
  // The arrays are held in locals, which the drawing calls cannot change.
  float *const *rows = Synth[1];
  const float *levels = contours;
  const double *p_at = p_of.data(), *zp = zp_of.data(), *xs = x_of.data(), *ys = y_less_q_of.data();
  const uint8_t *lo_of = cell_lo.data(), *hi_of = cell_hi.data();
  uint16_t *const listed = row_cells[listing].data();
  const uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first cell of a word is its lowest byte");
  // The words that hold cells of the range, and the cells of the range in the first and the last.
  const int w_first = first / CELLS_PER_WORD * CELLS_PER_WORD;
  const int w_end = last <= 0 ? 0 : (last + CELLS_PER_WORD - 1) / CELLS_PER_WORD * CELLS_PER_WORD;
  const unsigned first_mask = 0xffu << (first - w_first) & 0xffu;
  const unsigned last_mask = last >= w_end ? 0xffu : 0xffu >> (w_end - last);
  for (int k = part.level_first; k < part.level_last; k++) {
    sink.level(k);
    // The levels of this pass: [k_first, k_last].
    const int k_first = k, k_last = BY_CELL ? part.level_last - 1 : k;
    // A cell crosses a level of the pass when lo <= k_last and hi > k_first: eight cells at a
    // time, the top bit of each byte of (0x80 + k_last - lo) and of (hi + 0x7f - k_first) (no byte
    // carries: see the asserts on MAX_CONTOURS).
    const uint64_t k_lo = tops + ones * (uint64_t)k_last, k_hi = ones * (uint64_t)(0x7f - k_first);
    for (int r = part.row_first; r < part.row_last; r++) {
      if (k_last < row_lo_min[r] || k_first >= row_hi_max[r]) continue;
      const int n = m1 + 1 - r;
      const float *up = rows[n], *dn = rows[n - 1];
      const double q_up = q_of[n];
      const v2d q_h = {zq_of[n - 1], zq_of[n]}, y_by_q = {y_of_q_of[n - 1], y_of_q_of[n]};
      const uint8_t *lo_row = lo_of + (size_t)r * stride, *hi_row = hi_of + (size_t)r * stride;
      // The row's cells of this pass listed first, without a branch per word, so that only the
      // end of the list is mispredicted rather than the end of every word's cells.
      int count = 0;
      for (int w = w_first; w < w_end; w += CELLS_PER_WORD) {
        uint64_t lo8, hi8;
        std::memcpy(&lo8, lo_row + w, 8);
        std::memcpy(&hi8, hi_row + w, 8);
        const uint64_t cells = (k_lo - lo8) & (hi8 + k_hi) & tops;
        // The top bits of the eight bytes gathered into one byte, cell c at bit c.
        unsigned mask = (unsigned)(((cells >> 7) * 0x0102040810204080u) >> 56);
        if (w == w_first) mask &= first_mask;
        if (w + CELLS_PER_WORD == w_end) mask &= last_mask;
        v8u places;
        std::memcpy(&places, set_bits[mask].at, sizeof places);
        places += (uint16_t)w;
        std::memcpy(listed + count, &places, sizeof places);
        count += set_bits[mask].count;
      }
      for (int i = 0; i < count; i++) {
        const int c = listed[i], j = j0 + c;
        const float up_left = up[j], up_right = up[j + 1], down_left = dn[j], down_right = dn[j + 1];
        const v4f from4 = {up_left, down_left, up_right, up_left}, to4 = {down_left, down_right, down_right, up_right};
        const v2d from_v = {up_left, up_right}, to_v = {down_left, down_right};
        const v2d from_h = {down_left, up_left}, to_h = {down_right, up_right};
        const v2d span_v = abs2(from_v - to_v), span_h = abs2(from_h - to_h);
        const v2d pv = load2(zp + j), xv = load2(xs + j), y_less_q = load2(ys + j);
        const double p_left = p_at[j];
        const int cell_first = BY_CELL ? std::max<int>(lo_row[c], k_first) : k;
        const int cell_last = BY_CELL ? std::min<int>(hi_row[c] - 1, k_last) : k;
        for (int level = cell_first; level <= cell_last; level++) {
          const float L = levels[level];
          // Which edges a contour crosses is a coin toss that no predictor learns: the four
          // products at once (edges in Edge order), the crossed edges as a mask.
          v4i bits = ((from4 - L) * (to4 - L) <= 0) &
                     (v4i){bit(EDGE_LEFT), bit(EDGE_LOWER), bit(EDGE_RIGHT), bit(EDGE_UPPER)};
          bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
          bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
          const unsigned crossed = (unsigned)bits[0];
          // Meanwhile the points of all four edges, two at a time, each lane as the plain
          // formulas give it: none waits for the mask. The upright edges (slots left, right) keep
          // their column's place across and move along b; the level ones (slots lower, upper) the
          // reverse.
          const v2d fv = span_v == 0 ? zero2 : abs2(from_v - (double)L) / span_v;
          const v2d fh = span_h == 0 ? zero2 : abs2(from_h - (double)L) / span_h;
          const v2d qv = (q_up - dy * fv - qc) * z + qc;
          const v2d yv = y_less_q + qv * screen.b_len;
          const v2d ph = (p_left + dx * fh - pc) * z + pc;
          const v2d xh = screen.x0 + ph * screen.xs, yh = screen.y0 + (1.0 - ph) * screen.drop + y_by_q;
          // In Slot order.
          const double p4[4] = {pv[0], pv[1], ph[0], ph[1]}, q4[4] = {qv[0], qv[1], q_h[0], q_h[1]};
          const double x4[4] = {xv[0], xv[1], xh[0], xh[1]}, y4[4] = {yv[0], yv[1], yh[0], yh[1]};
          if (edge_pairs[crossed].count == 2) {
            const int s1 = edge_pairs[crossed].first, s2 = edge_pairs[crossed].second;
            if (check && !(in_window(p4[s1], q4[s1]) && in_window(p4[s2], q4[s2]))) continue;
            sink.segment((float)x4[s1], (float)y4[s1], (float)x4[s2], (float)y4[s2]);
            continue;
          }
          // One, three or four points: dots, in edge order.
          float xy[8];
          int m = 0;
          bool inside = true;
          for (int e = 0; e < NOF_EDGES; e++) {
            if (!(crossed >> e & 1)) continue;
            const int slot = slot_of[e];
            if (!in_window(p4[slot], q4[slot])) inside = false;
            xy[m] = (float)x4[slot];
            xy[m + 1] = (float)y4[slot];
            m += 2;
          }
          if (m > 0 && inside) sink.points(xy, m / 2);
        }
      }
    }
    if (BY_CELL) break;
  }
}

template <class Sink>
void walk(Sink &sink) {
  Walk w;
  if (!prepare(w)) return;
  walk_levels<false>(w, sink, Part{0, w.ncol, 0, w.nrows, 0, w.nlev}, 0);
}

// One strip of the screen, drawn by one thread. Segments are gathered and drawn a batch at a
// time: a call per segment out of the walk would make it set aside and reload its vector
// registers every time. Within a run of one colour the order of the pixels set does not matter
// (see take_strips), so dots go straight to the screen; a batch is drawn before the colour
// changes and at the end of the strip.
struct StripSink {
  static constexpr int BATCH = 256;  // segments gathered before they are drawn
  GlStrip strip;
  float ends[4 * BATCH];
  int gathered = 0;
  explicit StripSink(const GlStrip &box) : strip(box) {}
  void level(int i) {
    flush();
    gl_strip_color(&strip, level_colour(i));
  }
  void segment(float x1, float y1, float x2, float y2) {
    float *at = ends + 4 * gathered;
    at[0] = x1;
    at[1] = y1;
    at[2] = x2;
    at[3] = y2;
    if (++gathered == BATCH) flush();
  }
  void points(const float *xy, int n) {
    for (int i = 0; i < n; i++) gl_strip_point(strip, xy[2 * i], xy[2 * i + 1]);
  }
  void flush() {
    gl_strip_lines(strip, ends, gathered);
    gathered = 0;
  }
};

// The second thread of the map, kept for the whole run. After a job it stays awake a few
// milliseconds before it sleeps: maps that follow one another (a permutation run, a held key)
// then start it without the wake-up of a sleeping thread, which costs a tenth of a millisecond
// here, as much as half a small map.
class Helper {
 public:
  // Runs job(arg) on the helper thread while the caller goes on; finish() waits for it.
  void start(void (*job)(void *), void *arg) {
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    {
      std::lock_guard<std::mutex> hold(mutex_);
      job_ = job;
      arg_ = arg;
      done_.store(false, std::memory_order_relaxed);
      posted_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
  }
  // The caller has done its share by now, so the wait is mostly for the helper's last piece:
  // watched for a moment, then slept on.
  void finish() {
    const auto until = std::chrono::steady_clock::now() + WATCH;
    while (!done_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
      __builtin_ia32_pause();
    std::unique_lock<std::mutex> hold(mutex_);
    finished_.wait(hold, [this] { return done_.load(std::memory_order_relaxed); });
  }

 private:
  static constexpr auto STAY_AWAKE = std::chrono::milliseconds(2);
  static constexpr auto WATCH = std::chrono::microseconds(100);
  void serve() {
    for (;;) {
      const auto until = std::chrono::steady_clock::now() + STAY_AWAKE;
      while (!posted_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        __builtin_ia32_pause();
      std::unique_lock<std::mutex> hold(mutex_);
      wake_.wait(hold, [this] { return posted_.load(std::memory_order_relaxed); });
      posted_.store(false, std::memory_order_relaxed);
      void (*job)(void *) = job_;
      void *arg = arg_;
      hold.unlock();
      job(arg);
      {
        std::lock_guard<std::mutex> done(mutex_);
        done_.store(true, std::memory_order_release);
      }
      finished_.notify_one();
    }
  }
  std::thread thread_;
  std::mutex mutex_;                  // guards job_, arg_, the posting and the end of a job
  std::condition_variable wake_;      // a job is posted
  std::condition_variable finished_;  // the job has finished
  std::atomic<bool> posted_{false};   // a job waits to be taken
  std::atomic<bool> done_{true};      // the last job taken has finished
  void (*job_)(void *) = nullptr;
  void *arg_ = nullptr;
};

// Held for the whole run and never destroyed, so that the waiting thread outlives every map
// and the end of the program does not wait for it.
Helper &helper() {
  static Helper *const one = new Helper;
  return *one;
}

// The level passes cut into strips of screen columns that the two threads take in turn, so
// that neither waits long for the other when one of them is held up or its strips are denser.
constexpr int MOST_STRIPS = 8;
// Visible cells times levels below which one pass is as quick as two threads (measured on two
// cores: a map of grid 64 with 8 levels, about 130 000, is quicker in one pass; with 12 levels,
// about 190 000, in two threads).
constexpr long LEAST_SHARED_WORK = 160000;
// Rows of cells walked for a whole run of levels at a time: a band of a strip's values and level
// ranges stays within the second-level cache.
constexpr int ROWS_PER_BAND = 32;
struct Strips {
  const Walk *walk;
  int count;                                  // strips, at most MOST_STRIPS
  int first[MOST_STRIPS], last[MOST_STRIPS];  // visible cells first..last-1 of each strip
  GlStrip box[MOST_STRIPS];                   // pixel columns of each strip
  std::atomic<int> next{0};                   // the next strip not yet taken
};

// Walks strips until none is left; listing is the thread's listing buffer.
//
// Within a strip the order of the passes is changed so that a band of rows is walked for many
// levels while its values, level ranges and pixels are still in the cache (in the fixed order a
// level pass over a fine map goes through 16 MB of tile, and waits on memory for most cells it
// draws). The picture stays the same: a pixel shows the colour of the last call that set it, and
// the levels fall into runs of one colour (those below 1, then the rest). Walked run after run, in
// any order within a run, every pixel ends in the colour of the last run that touches it, as in
// the fixed order.
void take_strips(Strips &strips, int listing) {
  const Walk &walk = *strips.walk;
  for (int i; (i = strips.next.fetch_add(1, std::memory_order_relaxed)) < strips.count;) {
    StripSink sink(strips.box[i]);
    for (int run = 0; run < walk.nlev;) {
      int run_end = run + 1;
      while (run_end < walk.nlev && level_colour(run_end) == level_colour(run)) run_end++;
      for (int band = 0; band < walk.nrows; band += ROWS_PER_BAND) {
        const int band_end = std::min(band + ROWS_PER_BAND, walk.nrows);
        walk_levels<true>(walk, sink, Part{strips.first[i], strips.last[i], band, band_end, run, run_end}, listing);
      }
      run = run_end;
    }
    sink.flush();
  }
}

// The level passes split by screen columns: a column of cells maps to an upright strip of the
// screen (x depends on the place along a alone), so each strip's walk takes the cells that can
// reach the strip and sets only that strip's pixels. Strips touch no common pixel, so the threads
// may take them in any order: the picture is the one pass's.
void walk_in_strips(const Walk &walk) {
  const double *x = x_of.data() + walk.j0;  // cell c spans x[c] .. x[c + 1] across the screen
  Strips strips;
  strips.walk = &walk;
  strips.count = std::max(2, std::min(MOST_STRIPS, walk.ncol / 16));
  // Pixel columns from the one of a cut column's left edge on belong to the next strip.
  int cut[MOST_STRIPS + 1];
  cut[0] = INT_MIN;
  cut[strips.count] = INT_MAX;
  for (int i = 1; i < strips.count; i++) {
    const double edge = std::floor(x[(long)walk.ncol * i / strips.count] + 0.5);
    cut[i] = edge < INT_MIN / 2 ? INT_MIN / 2 : edge > INT_MAX / 2 ? INT_MAX / 2 : (int)edge;
  }
  // Each strip walks every cell that comes within a pixel of it: cells can be narrower than a
  // pixel, and a point can stray past its cell's edge by a rounding.
  for (int i = 0; i < strips.count; i++) {
    int first = 0, last = walk.ncol;
    if (i > 0)
      while (first < walk.ncol && std::floor(x[first + 1] + 1.5) < cut[i]) first++;
    if (i + 1 < strips.count) {
      last = 0;
      while (last < walk.ncol && std::floor(x[last] - 0.5) < cut[i + 1]) last++;
    }
    strips.first[i] = first;
    strips.last[i] = last;
    strips.box[i] = GlStrip{cut[i], cut[i + 1], 0};
  }
  helper().start([](void *all) { take_strips(*static_cast<Strips *>(all), 1); }, &strips);
  take_strips(strips, 0);
  helper().finish();
  gl_strips_drawn();
}

}  // namespace

MapThreads map_threads() {
  const char *value = std::getenv("TAVELIN_THREADS");
  if (!value || !*value) return MapThreads::Chosen;
  if (std::strcmp(value, "2") == 0) return MapThreads::Two;
  if (std::strcmp(value, "1") == 0) return MapThreads::One;
  fatal("TAVELIN_THREADS must be 1 or 2.");
}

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
  // Recorded maps, and small ones unless two threads are asked for, in one pass.
  Walk walk;
  if (!prepare(walk)) return;
  const MapThreads threads = map_threads();
  const bool small = (long)walk.ncol * walk.nrows * walk.nlev < LEAST_SHARED_WORK;
  if (threads == MapThreads::One || (threads == MapThreads::Chosen && small) || gl_recording() || gl_scale() != 1 ||
      walk.ncol < 2 || !(x_of[walk.j0] < x_of[walk.j0 + walk.ncol])) {
    ScreenSink screen;
    walk_levels<false>(walk, screen, Part{0, walk.ncol, 0, walk.nrows, 0, walk.nlev}, 0);
    return;
  }
  walk_in_strips(walk);
  // The pen is left as one pass leaves it: in the last level's colour.
  color(level_colour(walk.nlev - 1));
}
