// The peaks of a map: local maxima of one cell, placed by quadratic interpolation, one per set of
// symmetry copies, highest first.
//
// One pass over the cell finds the candidates: a point is a peak when it is positive and above its
// eight neighbours, strictly above those to its left and below and at least as high as those to its
// right and above, so that of two equal neighbours exactly one counts. Rows are taken through three
// row pointers and the wrap of the cell is handled at the first and last column only. A row is first
// flagged where a point passes its four neighbours along the axes, in a loop without branches that the
// compiler vectorises; the diagonals are then tested at the flagged points alone.
// The candidates are sorted by height and taken highest first; each kept peak leaves its copies under
// the symmetry in a coarse grid of buckets over the cell, and a later candidate within a grid step of
// a copy is a copy itself and is dropped. The buckets are at least a grid step wide, so a candidate
// looks in its own bucket and the eight around it.
#include "fourier/peaks/peaks.h"
#include <algorithm>        // for std::sort, std::min
#include <cmath>            // for std::floor, std::fabs, std::round
#include <vector>           // for std::vector, the buffers kept between maps
#include "core/state.h"     // for group, plane_group, Synth, grid_x, grid_y, map_kind, peaks

namespace {

struct Candidate {
  double x, y;  // fractional, not yet brought into the cell
  float height;
};

// A copy of a kept peak, in the cell, chained in its bucket.
struct Copy {
  double x, y;
  int next;  // next copy of the same bucket, -1 at the end
};

constexpr int MOST_BUCKETS = 64;  // buckets along each axis of the cell

// Kept between maps so that a warm search allocates nothing.
std::vector<Candidate> candidates;
std::vector<Copy> copies;
std::vector<int> bucket_head;
std::vector<unsigned char> row_flags;

double into_cell(double v) {
  v -= std::floor(v);
  return v >= 1.0 - 1e-9 ? 0.0 : v;
}

// Place and height of the quadratic through the 3 x 3 values around a maximum (v[row][column], the
// maximum at v[1][1]): the offset solves the quadratic's gradient equation; where the neighbourhood is
// not curved downward both ways, each axis on its own, and an axis without a maximum keeps the point.
void interpolate(const float v[3][3], double *dx, double *dy, float *height) {
  const double fx = 0.5 * (v[1][2] - v[1][0]), fy = 0.5 * (v[2][1] - v[0][1]);
  const double fxx = v[1][2] - 2.0 * v[1][1] + v[1][0], fyy = v[2][1] - 2.0 * v[1][1] + v[0][1];
  const double fxy = 0.25 * (v[2][2] - v[2][0] - v[0][2] + v[0][0]);
  const double det = fxx * fyy - fxy * fxy;
  double ox = 0, oy = 0;
  if (fxx < 0 && det > 0) {
    ox = (fxy * fy - fyy * fx) / det;
    oy = (fxy * fx - fxx * fy) / det;
  } else {
    ox = fxx < 0 ? -fx / fxx : 0;
    oy = fyy < 0 ? -fy / fyy : 0;
  }
  // The maximum lies within the neighbourhood; a flat one can throw the solution far off.
  if (!(std::fabs(ox) <= 1 && std::fabs(oy) <= 1)) ox = oy = 0;
  *dx = ox;
  *dy = oy;
  *height = static_cast<float>(v[1][1] + 0.5 * (fx * ox + fy * oy));
}

// Every positive local maximum of the cell into candidates.
void find_candidates(const float *const *rows, int nx, int ny) {
  candidates.clear();
  row_flags.resize(nx);
  for (int r = 0; r < ny; ++r) {
    const float *dn = rows[r == 0 ? ny - 1 : r - 1], *cur = rows[r], *up = rows[r == ny - 1 ? 0 : r + 1];
    auto test = [&](int c, int cl, int cr) {
      const float v = cur[c];
      if (!(v > cur[cl] && v > 0 && v >= cur[cr] && v > dn[cl] && v > dn[c] && v > dn[cr] && v >= up[cl] &&
            v >= up[c] && v >= up[cr]))
        return;
      const float n[3][3] = {{dn[cl], dn[c], dn[cr]}, {cur[cl], v, cur[cr]}, {up[cl], up[c], up[cr]}};
      double dx, dy;
      float height;
      interpolate(n, &dx, &dy, &height);
      candidates.push_back({(c + dx) / nx, (r + dy) / ny, height});
    };
    // The four neighbours along the axes first, for the whole row without a branch (the compiler
    // takes several points at a time); the diagonals only where those hold, about one point in ten.
    unsigned char *flag = row_flags.data();
    for (int c = 1; c < nx - 1; ++c) {
      const float v = cur[c];
      flag[c] = (v > cur[c - 1]) & (v >= cur[c + 1]) & (v > dn[c]) & (v >= up[c]) & (v > 0.0f);
    }
    test(0, nx - 1, 1);
    for (int c = 1; c < nx - 1; ++c)
      if (flag[c]) test(c, c - 1, c + 1);
    test(nx - 1, nx - 2, 0);
  }
}

// The copy of the group (x, y) that goes into the list: the one with the least x in the cell, and of
// equal x the least y.
void chosen_copy(const MapSymmetry *ops, int nops, double x, double y, float *cx, float *cy) {
  double best_x = 2, best_y = 2;
  for (int i = 0; i < nops; ++i) {
    const MapSymmetry &op = ops[i];
    const double px = into_cell(op.r[0][0] * x + op.r[0][1] * y + op.t[0]);
    const double py = into_cell(op.r[1][0] * x + op.r[1][1] * y + op.t[1]);
    if (px < best_x - 1e-6 || (px < best_x + 1e-6 && py < best_y)) {
      best_x = px;
      best_y = py;
    }
  }
  *cx = static_cast<float>(best_x);
  *cy = static_cast<float>(best_y);
}

}  // namespace

int map_symmetry(int plane_group_no, MapKind kind, MapSymmetry ops[MAX_MAP_SYMMETRY]) {
  int n = 0;
  ops[n++] = {{{1, 0}, {0, 1}}, {0, 0}};
  if (kind == MAP_SUM || kind == MAP_MINIMUM) {
    ops[n++] = {{{-1, 0}, {0, -1}}, {0, 0}};
    return n;
  }
  // The table maps indices, (h, k) -> (a h + b k, c h + d k); the map follows the transpose. A sign
  // that changes with odd h is a half translation along a, one that changes with odd h + k a half
  // translation along the diagonal.
  const int *table = group[plane_group_no];
  for (int j = 0; j < table[0] && n < MAX_MAP_SYMMETRY; ++j) {
    const int *op = table + 1 + 5 * j;
    MapSymmetry s = {{{op[0], op[2]}, {op[1], op[3]}}, {0, 0}};
    if (kind == MAP_FOURIER && (op[4] == 2 || op[4] == 3)) s.t[0] = 0.5;
    if (kind == MAP_FOURIER && op[4] == 3) s.t[1] = 0.5;
    ops[n++] = s;
  }
  // The centring of cmm shows in its data only as absent reflections, so it is not in the table.
  if (plane_group_no == 9)
    for (int i = 0, m = n; i < m && n < MAX_MAP_SYMMETRY; ++i) {
      ops[n] = ops[i];
      ops[n].t[0] += 0.5;
      ops[n].t[1] += 0.5;
      ++n;
    }
  return n;
}

int search_peaks(const float *const *rows, int nx, int ny, const MapSymmetry *ops, int nops, Peak *out, int most) {
  if (nx < 3 || ny < 3 || most <= 0) return 0;
  find_candidates(rows, nx, ny);
  std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
    if (a.height != b.height) return a.height > b.height;
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });

  const int bx = std::min(nx, MOST_BUCKETS), by = std::min(ny, MOST_BUCKETS);
  bucket_head.assign(static_cast<size_t>(bx) * by, -1);
  copies.clear();
  auto bucket_of = [&](double x, double y, int *ix, int *iy) {
    *ix = std::min(static_cast<int>(x * bx), bx - 1);
    *iy = std::min(static_cast<int>(y * by), by - 1);
  };
  // Whether (x, y), in the cell, lies within a grid step of a copy of a kept peak.
  auto is_copy = [&](double x, double y) {
    int ix, iy;
    bucket_of(x, y, &ix, &iy);
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const int b = (iy + j + by) % by * bx + (ix + i + bx) % bx;
        for (int at = bucket_head[b]; at >= 0; at = copies[at].next) {
          const double dx = x - copies[at].x, dy = y - copies[at].y;
          if (std::fabs(dx - std::round(dx)) * nx < 1 && std::fabs(dy - std::round(dy)) * ny < 1) return true;
        }
      }
    return false;
  };

  int kept = 0;
  for (const Candidate &c : candidates) {
    if (kept == most) break;
    const double x = into_cell(c.x), y = into_cell(c.y);
    if (is_copy(x, y)) continue;
    for (int i = 0; i < nops; ++i) {
      const MapSymmetry &op = ops[i];
      const double px = into_cell(op.r[0][0] * x + op.r[0][1] * y + op.t[0]);
      const double py = into_cell(op.r[1][0] * x + op.r[1][1] * y + op.t[1]);
      int ix, iy;
      bucket_of(px, py, &ix, &iy);
      const int b = iy * bx + ix;
      copies.push_back({px, py, bucket_head[b]});
      bucket_head[b] = static_cast<int>(copies.size()) - 1;
    }
    Peak &p = out[kept++];
    chosen_copy(ops, nops, x, y, &p.x, &p.y);
    p.height = c.height;
  }
  for (int i = kept - 1; i >= 0; --i) out[i].height /= out[0].height;
  return kept;
}

void find_map_peaks() {
  nof_peaks = 0;
  if (Synth == nullptr || grid_x < 3 || grid_y < 3) return;
  // The tile's cell: map row r is tile row r + grid_y / 2, map column c tile column c + grid_x / 2.
  static std::vector<const float *> rows;
  rows.resize(grid_y);
  for (int r = 0; r < grid_y; ++r) rows[r] = &Synth[1][r + grid_y / 2][grid_x / 2];
  MapSymmetry ops[MAX_MAP_SYMMETRY];
  const int nops = map_symmetry(plane_group, map_kind(), ops);
  nof_peaks = search_peaks(rows.data(), grid_x, grid_y, ops, nops, peaks, MAX_PEAKS);
}
