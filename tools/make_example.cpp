// Makes the bundled example reflection files from small structures: structure factors summed over
// the symmetry-equivalent atoms, written in the program's ASCII format with the true signs beside them.
// Usage: make_example OUTDIR  (writes p2.in, pgg.in, p6.in and the matching .signs files)
#include <cmath>               // for cos, sin, exp, sqrt, fabs, round
#include <cstdio>              // for FILE, fopen, fprintf, printf
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/geometry.h"     // for pi
#include "core/planegroups.h"  // for fill_group_table
#include "core/state.h"        // for group

namespace {

constexpr int max_index = 10;  // keeps the start-up grid at 64 x 64

struct Atom {
  const char *element;
  double x, y;  // fractional coordinates
  double z;     // scattering weight (electrons)
};

// A real-space symmetry operation: (x, y) -> (r00 x + r01 y + tx, r10 x + r11 y + ty).
struct Operation {
  int r00, r01, r10, r11;
  double tx, ty;
};

struct Example {
  const char *name;
  int plane_group;
  double a, b, gamma;  // Angstrom, degrees
  double B;            // isotropic displacement parameter, A^2
  double d_min;        // resolution limit, Angstrom
  std::vector<Operation> operations;
  std::vector<Atom> atoms;
};

const std::vector<Example> examples = {
    {"p2", 2, 7.6, 9.1, 108.0, 2.0, 0.95,
     {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}},
     {{"C", 0.120, 0.210, 6}, {"C", 0.310, 0.090, 6}, {"N", 0.270, 0.380, 7}, {"O", 0.040, 0.450, 8}}},
    {"pgg", 8, 9.0, 10.5, 90.0, 2.0, 0.95,
     {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, 0.5, 0.5}, {1, 0, 0, -1, 0.5, 0.5}},
     {{"S", 0.100, 0.320, 16}, {"C", 0.240, 0.140, 6}, {"O", 0.380, 0.030, 8}}},
    {"p6", 16, 8.0, 8.0, 120.0, 2.0, 0.72,
     {{1, 0, 0, 1, 0, 0}, {0, -1, 1, -1, 0, 0}, {-1, 1, -1, 0, 0, 0},
      {-1, 0, 0, -1, 0, 0}, {0, 1, -1, 1, 0, 0}, {1, -1, 1, 0, 0, 0}},
     {{"Cl", 0.330, 0.080, 17}, {"C", 0.450, 0.300, 6}}},
};

// 1/d^2 of reflection h, k in the oblique cell.
double inverse_d_squared(const Example &e, int h, int k) {
  const double g = e.gamma * pi / 180.0;
  const double s2 = std::sin(g) * std::sin(g);
  return (h * h * e.b * e.b - 2.0 * h * k * e.a * e.b * std::cos(g) + k * k * e.a * e.a) / (e.a * e.a * e.b * e.b * s2);
}

// Structure factor of h, k; the imaginary part goes to imag (zero for a centrosymmetric structure).
double structure_factor(const Example &e, int h, int k, double *imag) {
  const double s2 = inverse_d_squared(e, h, k) / 4.0;  // (sin theta / lambda)^2
  double re = 0.0, im = 0.0;
  for (const Atom &atom : e.atoms) {
    const double f = atom.z * std::exp(-e.B * s2);
    for (const Operation &op : e.operations) {
      const double x = op.r00 * atom.x + op.r01 * atom.y + op.tx;
      const double y = op.r10 * atom.x + op.r11 * atom.y + op.ty;
      re += f * std::cos(2.0 * pi * (h * x + k * y));
      im += f * std::sin(2.0 * pi * (h * x + k * y));
    }
  }
  *imag = im;
  return re;
}

// Phase factor the program gives the copy of h, k under a sign code.
int copy_sign(int code, int h, int k) {
  if (code == 2 && h % 2 != 0) return -1;
  if (code == 3 && (h + k) % 2 != 0) return -1;
  return 1;
}

// Shortest distance between two atoms of the cell, in Angstrom, to keep the peaks apart.
double shortest_distance(const Example &e) {
  std::vector<std::pair<double, double>> sites;
  for (const Atom &atom : e.atoms)
    for (const Operation &op : e.operations)
      sites.emplace_back(op.r00 * atom.x + op.r01 * atom.y + op.tx, op.r10 * atom.x + op.r11 * atom.y + op.ty);
  const double cg = std::cos(e.gamma * pi / 180.0);
  double best = 1e30;
  for (size_t i = 0; i < sites.size(); ++i)
    for (size_t j = i + 1; j < sites.size(); ++j) {
      double dx = sites[i].first - sites[j].first, dy = sites[i].second - sites[j].second;
      dx -= std::round(dx);
      dy -= std::round(dy);
      const double d2 = dx * dx * e.a * e.a + dy * dy * e.b * e.b + 2 * dx * dy * e.a * e.b * cg;
      best = std::min(best, std::sqrt(d2));
    }
  return best;
}

bool write_example(const Example &e, const std::string &dir) {
  const int *ops = group[e.plane_group];
  const int m = ops[0];
  bool seen[2 * max_index + 1][2 * max_index + 1] = {};
  struct Row {
    int h, k;
    double F;
  };
  std::vector<Row> rows;
  double f000 = 0.0;
  for (const Atom &atom : e.atoms) f000 += atom.z * e.operations.size();

  for (int h = 0; h <= max_index; ++h)
    for (int step = 0; step <= 2 * max_index; ++step) {
      const int k = step <= max_index ? step : max_index - step;  // 0..10, then -1..-10
      if ((h == 0 && k == 0) || seen[h + max_index][k + max_index]) continue;
      // The whole set of symmetry copies must stay within the index limit.
      bool inside = true;
      std::vector<std::pair<int, int>> orbit = {{h, k}};
      for (int j = 0; j < m; ++j) {
        const int *op = ops + 1 + 5 * j;
        orbit.emplace_back(op[0] * h + op[1] * k, op[2] * h + op[3] * k);
      }
      for (const auto &hk : orbit) inside = inside && std::abs(hk.first) <= max_index && std::abs(hk.second) <= max_index;
      if (!inside || 1.0 / std::sqrt(inverse_d_squared(e, h, k)) < e.d_min) continue;
      for (const auto &hk : orbit) seen[hk.first + max_index][hk.second + max_index] = true;

      double imag;
      const double F = structure_factor(e, h, k, &imag);
      if (std::fabs(imag) > 1e-6) {
        std::fprintf(stderr, "%s: %d %d is not centrosymmetric\n", e.name, h, k);
        return false;
      }
      // The program's sign codes must agree with the structure.
      for (int j = 0; j < m; ++j) {
        double ignored;
        const double copy = structure_factor(e, orbit[j + 1].first, orbit[j + 1].second, &ignored);
        if (std::fabs(copy - copy_sign(ops[5 + 5 * j], h, k) * F) > 1e-6) {
          std::fprintf(stderr, "%s: operator %d disagrees at %d %d\n", e.name, j + 1, h, k);
          return false;
        }
      }
      if (std::fabs(F) >= 0.05) rows.push_back({h, k, F});  // systematic absences and near-zero terms left out
    }

  const std::string in_path = dir + "/" + e.name + ".in";
  const std::string signs_path = dir + "/" + e.name + ".signs";
  FILE *in = std::fopen(in_path.c_str(), "w");
  FILE *signs = std::fopen(signs_path.c_str(), "w");
  if (!in || !signs) {
    std::fprintf(stderr, "cannot write %s or %s\n", in_path.c_str(), signs_path.c_str());
    return false;
  }
  std::fprintf(in, "CELL %.3f %.3f %.3f\nSYMM %d\n", e.a, e.b, e.gamma, e.plane_group);
  std::fprintf(signs, "# true signs for %s.in: plane group %d, cell %g %g %g, B %g, d_min %g\n", e.name,
               e.plane_group, e.a, e.b, e.gamma, e.B, e.d_min);
  std::fprintf(signs, "# F000 %.2f\n", f000);
  for (const Atom &atom : e.atoms) std::fprintf(signs, "# atom %s %.3f %.3f %g\n", atom.element, atom.x, atom.y, atom.z);
  for (const Row &r : rows) {
    std::fprintf(in, "%5d %5d %10.2f %8.2f\n", r.h, r.k, std::fabs(r.F), 0.02 * std::fabs(r.F) + 0.1);
    std::fprintf(signs, "%d %d %d\n", r.h, r.k, r.F < 0 ? -1 : 1);
  }
  std::fclose(in);
  std::fclose(signs);
  std::printf("%s: %zu reflections, F000 %.2f, shortest distance %.2f A\n", e.name, rows.size(), f000,
              shortest_distance(e));
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 1;
  }
  fill_group_table();
  for (const Example &e : examples)
    if (!write_example(e, argv[1])) return 1;
  return 0;
}
