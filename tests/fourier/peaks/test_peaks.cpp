// The peak search: Gaussian atoms found in order of height where they were put, and symmetry copies
// merged to one peak under the operations each kind of map has.
#include <gtest/gtest.h>
#include <algorithm>              // for std::min
#include <cmath>                  // for std::exp, std::cos, std::floor, std::fabs, std::round, M_PI
#include <string>                 // for std::string
#include <vector>                 // for std::vector
#include "core/planegroups.h"     // for fill_group_table
#include "core/state.h"           // for Peak, MapKind, MAX_PEAKS
#include "fourier/peaks/peaks.h"  // for search_peaks, map_symmetry

namespace {

struct Cell {
  double a, b, gamma_degrees;
};

// A real-space operation as International Tables list the general position: (x, y) -> R (x, y) + t.
struct Op {
  int r00, r01, r10, r11;
  double tx, ty;
};

// General positions of International Tables, Vol. A, written out here rather than taken from the program.
const std::vector<Op> P1_OPS = {{1, 0, 0, 1, 0, 0}};
const std::vector<Op> P2_OPS = {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}};
const std::vector<Op> PGG_OPS = {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, 0.5, 0.5}, {1, 0, 0, -1, 0.5, 0.5}};
const std::vector<Op> P6M_OPS = {
    {1, 0, 0, 1, 0, 0},  {0, -1, 1, -1, 0, 0}, {-1, 1, -1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0},
    {0, 1, -1, 1, 0, 0}, {1, -1, 1, 0, 0, 0},  {0, -1, -1, 0, 0, 0}, {-1, 1, 0, 1, 0, 0},
    {1, 0, 1, -1, 0, 0}, {0, 1, 1, 0, 0, 0},   {1, -1, 0, -1, 0, 0}, {-1, 0, -1, 1, 0, 0}};
const std::vector<Op> CMM_OPS = {{1, 0, 0, 1, 0, 0},     {-1, 0, 0, -1, 0, 0},     {-1, 0, 0, 1, 0, 0},
                                 {1, 0, 0, -1, 0, 0},    {1, 0, 0, 1, 0.5, 0.5},   {-1, 0, 0, -1, 0.5, 0.5},
                                 {-1, 0, 0, 1, 0.5, 0.5}, {1, 0, 0, -1, 0.5, 0.5}};
// The Patterson of pgg has the symmetry of pmm (the point group, without the glides' translations).
const std::vector<Op> PMM_OPS = {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, 0, 0}, {1, 0, 0, -1, 0, 0}};

struct Atom {
  double x, y, height;
};

double wrap(double v) { return v - std::floor(v); }

// Squared distance in Angstrom between two fractional points, the nearest lattice copies taken.
double distance2(const Cell &cell, double x1, double y1, double x2, double y2) {
  double dx = x1 - x2, dy = y1 - y2;
  dx -= std::round(dx);
  dy -= std::round(dy);
  const double cg = std::cos(cell.gamma_degrees * M_PI / 180);
  return cell.a * cell.a * dx * dx + cell.b * cell.b * dy * dy + 2 * cell.a * cell.b * cg * dx * dy;
}

// The distinct copies of an atom under the operations (an atom on a special position has fewer).
std::vector<Atom> copies(const Atom &atom, const std::vector<Op> &ops) {
  std::vector<Atom> out;
  for (const Op &op : ops) {
    const Atom c = {wrap(op.r00 * atom.x + op.r01 * atom.y + op.tx), wrap(op.r10 * atom.x + op.r11 * atom.y + op.ty),
                    atom.height};
    bool seen = false;
    for (const Atom &o : out) seen = seen || distance2({1, 1, 90}, c.x, c.y, o.x, o.y) < 1e-12;
    if (!seen) out.push_back(c);
  }
  return out;
}

// A map of Gaussian atoms of width sigma (Angstrom), sampled on nx x ny points of the cell.
struct GaussianMap {
  int nx, ny;
  std::vector<float> values;
  std::vector<const float *> rows;
  GaussianMap(const Cell &cell, int nx_, int ny_, double sigma, const std::vector<Atom> &atoms)
      : nx(nx_), ny(ny_), values(static_cast<size_t>(nx_) * ny_), rows(ny_) {
    for (int r = 0; r < ny; ++r) {
      rows[r] = values.data() + static_cast<size_t>(r) * nx;
      for (int c = 0; c < nx; ++c) {
        double v = 0;
        for (const Atom &a : atoms)
          v += a.height * std::exp(-distance2(cell, double(c) / nx, double(r) / ny, a.x, a.y) / (2 * sigma * sigma));
        values[static_cast<size_t>(r) * nx + c] = static_cast<float>(v);
      }
    }
  }
};

// The closest approach of any two of the points, in Angstrom: the fixtures keep their peaks apart.
double closest(const Cell &cell, const std::vector<Atom> &points) {
  double best = 1e30;
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j)
      best = std::min(best, distance2(cell, points[i].x, points[i].y, points[j].x, points[j].y));
  return std::sqrt(best);
}

// How far, in grid steps along the worse axis, a peak lies from the nearest of the points.
double steps_from(const Peak &p, const std::vector<Atom> &points, int nx, int ny) {
  double best = 1e30;
  for (const Atom &a : points) {
    double dx = p.x - a.x, dy = p.y - a.y;
    dx -= std::round(dx);
    dy -= std::round(dy);
    best = std::min(best, std::max(std::fabs(dx) * nx, std::fabs(dy) * ny));
  }
  return best;
}

}  // namespace

// Three atoms of known place and height in an oblique cell (the quadratic needs its cross term there),
// none on a grid point: the three highest peaks are the atoms, within a tenth of a grid step, with their
// heights relative to the highest.
TEST(PeakSearch, FindsThreeGaussianAtomsInOrderWithinATenthOfAStep) {
  const Cell cell = {9.0, 11.0, 117.0};
  const int nx = 60, ny = 72;
  const std::vector<Atom> atoms = {{0.3137, 0.2071, 1.0}, {0.7021, 0.5532, 0.7}, {0.1589, 0.8047, 0.45}};
  ASSERT_GT(closest(cell, atoms), 10 * 0.35);
  const GaussianMap map(cell, nx, ny, 0.35, atoms);
  MapSymmetry identity[MAX_MAP_SYMMETRY];
  const int nops = map_symmetry(1, MAP_FOURIER, identity);  // plane group 1: the identity alone
  ASSERT_EQ(nops, 1);
  Peak found[MAX_PEAKS];
  const int n = search_peaks(map.rows.data(), nx, ny, identity, nops, found, MAX_PEAKS);
  ASSERT_GE(n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(std::fabs(found[i].x - atoms[i].x) * nx, 0.1) << "atom " << i << " x " << found[i].x;
    EXPECT_LT(std::fabs(found[i].y - atoms[i].y) * ny, 0.1) << "atom " << i << " y " << found[i].y;
    EXPECT_NEAR(found[i].height, atoms[i].height, 0.01) << "atom " << i;
  }
}

// A map that is flat, or nowhere above zero, has no peaks; a single positive point is one peak at
// that point, whatever the row or column (the cell wraps).
TEST(PeakSearch, FlatAndNegativeMapsHaveNoPeaksAndTheCellWraps) {
  const int nx = 8, ny = 6;
  MapSymmetry identity[MAX_MAP_SYMMETRY];
  const int nops = map_symmetry(1, MAP_FOURIER, identity);
  Peak found[MAX_PEAKS];
  struct Case {
    float background, spike;
    int row, column;
    int peaks;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0, 0, 0},     // zero everywhere
      {5.0f, 5.0f, 2, 3, 0},     // flat and positive
      {-3.0f, -1.0f, 2, 3, 0},   // a maximum below zero is no peak
      {0.0f, 2.0f, 0, 0, 1},     // at the origin: its neighbours wrap round both ways
      {0.0f, 2.0f, 5, 7, 1},     // at the far corner
      {0.0f, 2.0f, 3, 4, 1},
  };
  for (const Case &c : cases) {
    std::vector<float> values(nx * ny, c.background);
    values[c.row * nx + c.column] = c.spike;
    std::vector<const float *> rows(ny);
    for (int r = 0; r < ny; ++r) rows[r] = values.data() + r * nx;
    const int n = search_peaks(rows.data(), nx, ny, identity, nops, found, MAX_PEAKS);
    ASSERT_EQ(n, c.peaks) << c.background << " " << c.spike << " at " << c.row << " " << c.column;
    if (n == 1) {
      EXPECT_FLOAT_EQ(found[0].x, float(c.column) / nx);
      EXPECT_FLOAT_EQ(found[0].y, float(c.row) / ny);
      EXPECT_FLOAT_EQ(found[0].height, 1.0f);
    }
  }
}

// Two equal neighbours at the top of a ridge make one peak, not two and not none.
TEST(PeakSearch, TwoEqualNeighboursMakeOnePeak) {
  const int nx = 8, ny = 8;
  MapSymmetry identity[MAX_MAP_SYMMETRY];
  const int nops = map_symmetry(1, MAP_FOURIER, identity);
  Peak found[MAX_PEAKS];
  const int pairs[][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};  // right, up, and both diagonals
  for (const auto &d : pairs) {
    std::vector<float> values(nx * ny, 0.0f);
    values[4 * nx + 4] = 3.0f;
    values[(4 + d[0]) * nx + 4 + d[1]] = 3.0f;
    std::vector<const float *> rows(ny);
    for (int r = 0; r < ny; ++r) rows[r] = values.data() + r * nx;
    EXPECT_EQ(search_peaks(rows.data(), nx, ny, identity, nops, found, MAX_PEAKS), 1) << d[0] << " " << d[1];
  }
}

struct MergeCase {
  const char *name;
  int plane_group;
  MapKind kind;
  Cell cell;
  int grid;
  std::vector<Op> ops;      // the copies the map is made of, from International Tables
  std::vector<Atom> atoms;  // one of each set of copies, highest first
};

void PrintTo(const MergeCase &c, std::ostream *os) { *os << c.name; }

class PeakMerging : public testing::TestWithParam<MergeCase> {};

// A map made of every copy of each atom lists one peak per atom, highest first, at one of its copies:
// the one of least x in the cell.
TEST_P(PeakMerging, OnePeakPerSetOfCopies) {
  const MergeCase &c = GetParam();
  fill_group_table();
  const double sigma = 0.3;
  std::vector<Atom> all;
  std::vector<std::vector<Atom>> sets;
  for (const Atom &a : c.atoms) {
    sets.push_back(copies(a, c.ops));
    all.insert(all.end(), sets.back().begin(), sets.back().end());
  }
  ASSERT_GT(closest(c.cell, all), 6 * sigma) << "the fixture's peaks run into one another";
  const GaussianMap map(c.cell, c.grid, c.grid, sigma, all);
  MapSymmetry ops[MAX_MAP_SYMMETRY];
  const int nops = map_symmetry(c.plane_group, c.kind, ops);
  Peak found[MAX_PEAKS];
  const int n = search_peaks(map.rows.data(), c.grid, c.grid, ops, nops, found, MAX_PEAKS);
  ASSERT_EQ(n, static_cast<int>(c.atoms.size()));
  for (int i = 0; i < n; ++i) {
    EXPECT_LT(steps_from(found[i], sets[i], c.grid, c.grid), 0.1) << "peak " << i << " at " << found[i].x << " " << found[i].y;
    EXPECT_NEAR(found[i].height, c.atoms[i].height / c.atoms[0].height, 0.01) << "peak " << i;
    for (const Atom &copy : sets[i]) EXPECT_LE(found[i].x, copy.x + 0.1 / c.grid) << "peak " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PeakMerging,
    testing::Values(
        // p2: a general atom and one on the inversion centre at (1/2, 0).
        MergeCase{"p2", 2, MAP_FOURIER, {8.0, 9.5, 104.0}, 64, P2_OPS,
                  {{0.2113, 0.3379, 1.0}, {0.5, 0.0, 0.8}, {0.1207, 0.8148, 0.55}}},
        // pgg: the set and its mirror image are not copies of each other in pgg.
        MergeCase{"pgg", 8, MAP_FOURIER, {12.0, 10.0, 90.0}, 80, PGG_OPS,
                  {{0.1113, 0.2079, 1.0}, {0.3891, 0.0852, 0.75}, {-0.1113, 0.2079, 0.5}}},
        // cmm: the centring, which its table of operators leaves to the absent reflections, merges too;
        // the second atom lies on the mirror y = 0.
        MergeCase{"cmm", 9, MAP_FOURIER, {14.0, 11.0, 90.0}, 80, CMM_OPS,
                  {{0.1387, 0.2213, 1.0}, {0.3613, 0.0, 0.7}}},
        // p6m: a general atom, one on a mirror (x, 2x), one on the threefold axis at (1/3, 2/3).
        MergeCase{"p6m", 17, MAP_FOURIER, {16.0, 16.0, 120.0}, 96, P6M_OPS,
                  {{0.4163, 0.1189, 1.0}, {1.0 / 6, 1.0 / 3, 0.8}, {1.0 / 3, 2.0 / 3, 0.6}}},
        // The Patterson of pgg: the mirrors through the origin hold, the glides' half translations do
        // not, so the set moved by (1/2, 1/2) is a peak of its own.
        MergeCase{"pgg_patterson", 8, MAP_PATTERSON, {12.0, 10.0, 90.0}, 80, PMM_OPS,
                  {{0.1889, 0.1437, 1.0}, {0.6889, 0.6437, 0.7}}},
        // A superposition map keeps only the inversion through the origin, even in p6m.
        MergeCase{"p6m_superposition", 17, MAP_SUM, {16.0, 16.0, 120.0}, 96, P2_OPS,
                  {{0.2213, 0.0817, 1.0}, {0.0817, 0.2213, 0.9}, {0.4513, 0.2217, 0.6}}}),
    [](const testing::TestParamInfo<MergeCase> &info) { return std::string(info.param.name); });
