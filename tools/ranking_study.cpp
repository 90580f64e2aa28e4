// Measures the ranking of permutation runs on fresh random structures: for each of the ten plane groups,
// a few structures of 3 to 5 Gaussian atoms in the asymmetric unit, their |F| (optionally with noise) and
// true signs, then the rank of the true signs among the combinations of the 10 and the 12 strongest
// reflections, through the code a run calls (rank_run). The README's robustness figures come from it.
// Usage: ranking_study OUTDIR SEED SETS_PER_GROUP [NOISE]   (NOISE: relative error of |F|, e.g. 0.05)
#include <algorithm>               // for std::max
#include <cmath>                   // for cos, sin, exp, sqrt, round, fabs
#include <cstdio>                  // for FILE, fopen, fprintf, printf, freopen
#include <cstdlib>                 // for atoi, atof
#include <map>                     // for std::map
#include <random>                  // for std::mt19937, distributions
#include <string>                  // for std::string
#include <unistd.h>                // for dup
#include <utility>                 // for std::pair
#include <vector>                  // for std::vector
#include "core/geometry.h"         // for pi
#include "core/planegroups.h"      // for fill_group_table, systematically_absent
#include "core/state.h"            // for group, refl, permuted, NOF_PERMUTED, ranking_rank
#include "strongest_run.h"         // for rank_strongest

namespace {

constexpr int MAX_INDEX = 24;       // the E-map grid of the ranking holds 4 points per index up to here
constexpr double D_MIN = 1.0;       // resolution, Angstrom
constexpr double B = 2.0;           // displacement parameter of every atom, A^2
constexpr double CLOSEST = 1.2;     // shortest distance between atoms of the cell, Angstrom
constexpr double AREA_PER_ATOM = 8;  // cell area per atom of the cell, A^2, on average

struct Group {
  const char *name;
  int number;
  char lattice;  // o oblique, r rectangular, c centred rectangular, s square, h hexagonal
};
const Group groups[] = {{"p2", 2, 'o'},   {"pmm", 6, 'r'},  {"pmg", 7, 'r'}, {"pgg", 8, 'r'},  {"cmm", 9, 'c'},
                        {"p4", 10, 's'}, {"p4m", 11, 's'}, {"p4g", 12, 's'}, {"p6", 16, 'h'}, {"p6m", 17, 'h'}};

// A real-space operation x -> M x + t, from the table's reciprocal operator (h, k) -> (a h + b k, c h + d k)
// with its sign code: M is the transpose, t = (1/2, 0) for code 2 and (1/2, 1/2) for code 3.
struct Operation {
  int m00, m01, m10, m11;
  double tx, ty;
};

std::vector<Operation> operations(const Group &g) {
  std::vector<Operation> ops = {{1, 0, 0, 1, 0, 0}};
  const int *table = group[g.number];
  for (int j = 0; j < table[0]; ++j) {
    const int *op = table + 1 + 5 * j;
    const int code = std::abs(op[4]);
    ops.push_back({op[0], op[2], op[1], op[3], code >= 2 ? 0.5 : 0.0, code == 3 ? 0.5 : 0.0});
  }
  if (g.lattice == 'c') {  // the centring, which the table leaves out
    const size_t n = ops.size();
    for (size_t j = 0; j < n; ++j) ops.push_back({ops[j].m00, ops[j].m01, ops[j].m10, ops[j].m11, ops[j].tx + 0.5, ops[j].ty + 0.5});
  }
  return ops;
}

struct Structure {
  double a, b, gamma;  // Angstrom, degrees
  std::vector<double> x, y, z;  // atoms of the cell: fractional coordinates, electrons
};

double inverse_d_squared(const Structure &s, int h, int k) {
  const double g = s.gamma * pi / 180.0, sg = std::sin(g);
  return (h * h / (s.a * s.a) + k * k / (s.b * s.b) - 2.0 * h * k * std::cos(g) / (s.a * s.b)) / (sg * sg);
}

double structure_factor(const Structure &s, int h, int k) {
  const double f = std::exp(-B * inverse_d_squared(s, h, k) / 4.0);
  double sum = 0;
  for (size_t j = 0; j < s.x.size(); ++j) sum += s.z[j] * f * std::cos(2 * pi * (h * s.x[j] + k * s.y[j]));
  return sum;
}

// Random atoms of the asymmetric unit spread by the operations, at least CLOSEST apart; false when the
// atoms could not be placed.
bool place_atoms(const Group &g, std::mt19937 &rng, Structure *s) {
  const std::vector<Operation> ops = operations(g);
  std::uniform_int_distribution<int> count(3, 5);
  std::uniform_real_distribution<double> unit(0, 1);
  const int atoms = count(rng);
  const double area = AREA_PER_ATOM * atoms * ops.size() * (0.8 + 0.4 * unit(rng));
  s->gamma = g.lattice == 'o' ? 95 + 25 * unit(rng) : g.lattice == 'h' ? 120 : 90;
  const double sg = std::sin(s->gamma * pi / 180);
  const double ratio = g.lattice == 's' || g.lattice == 'h' ? 1 : 0.75 + 0.5 * unit(rng);
  s->a = std::sqrt(area / sg * ratio);
  s->b = s->a / ratio;
  s->x.clear();
  s->y.clear();
  s->z.clear();
  const double cg = std::cos(s->gamma * pi / 180);
  const auto distance = [s, cg](double x1, double y1, double x2, double y2) {
    double dx = x1 - x2, dy = y1 - y2;
    dx -= std::round(dx);
    dy -= std::round(dy);
    return std::sqrt(dx * dx * s->a * s->a + dy * dy * s->b * s->b + 2 * dx * dy * s->a * s->b * cg);
  };
  const double electrons[3] = {6, 7, 8};
  for (int atom = 0; atom < atoms; ++atom) {
    bool placed = false;
    for (int attempt = 0; attempt < 1000 && !placed; ++attempt) {
      const double x = unit(rng), y = unit(rng);
      std::vector<double> cx, cy;
      for (const Operation &op : ops) {
        cx.push_back(op.m00 * x + op.m01 * y + op.tx);
        cy.push_back(op.m10 * x + op.m11 * y + op.ty);
      }
      placed = true;
      for (size_t i = 0; i < cx.size() && placed; ++i) {
        for (size_t j = i + 1; j < cx.size() && placed; ++j) placed = distance(cx[i], cy[i], cx[j], cy[j]) >= CLOSEST;
        for (size_t j = 0; j < s->x.size() && placed; ++j) placed = distance(cx[i], cy[i], s->x[j], s->y[j]) >= CLOSEST;
      }
      if (!placed) continue;
      const double z = electrons[rng() % 3];
      for (size_t i = 0; i < cx.size(); ++i) {
        s->x.push_back(cx[i]);
        s->y.push_back(cy[i]);
        s->z.push_back(z);
      }
    }
    if (!placed) return false;
  }
  return true;
}

// Writes the reflections as read (one of each set of copies, absences left out) with |F| times
// (1 + noise * a normal deviate) and returns the true signs by indices.
using Signs = std::map<std::pair<int, int>, int>;
bool write_data(const Group &g, const Structure &s, double noise, std::mt19937 &rng, const std::string &path,
                Signs *signs) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "CELL %.3f %.3f %.3f\nSYMM %d\n", s.a, s.b, s.gamma, g.number);
  std::normal_distribution<double> normal(0, 1);
  const int *table = group[g.number];
  std::vector<std::pair<int, int>> seen;
  signs->clear();
  for (int h = 0; h <= MAX_INDEX; ++h)
    for (int k = -MAX_INDEX; k <= MAX_INDEX; ++k) {
      if ((h == 0 && k <= 0) || inverse_d_squared(s, h, k) > 1 / (D_MIN * D_MIN) || systematically_absent(g.number, h, k)) continue;
      bool copy = false, inside = true;
      for (int j = 0; j < table[0]; ++j) {
        const int *op = table + 1 + 5 * j;
        const int h2 = op[0] * h + op[1] * k, k2 = op[2] * h + op[3] * k;
        inside = inside && std::abs(h2) <= MAX_INDEX && std::abs(k2) <= MAX_INDEX;
        for (const auto &p : seen) copy = copy || (p.first == h2 && p.second == k2) || (p.first == -h2 && p.second == -k2);
      }
      if (copy || !inside) continue;
      seen.push_back({h, k});
      const double F = structure_factor(s, h, k);
      // The program's sign rules must hold for the structure as placed.
      for (int j = 0; j < table[0]; ++j) {
        const int *op = table + 1 + 5 * j;
        const int code = std::abs(op[4]);
        const int flip = (code == 2 && h % 2 != 0) || (code == 3 && (h + k) % 2 != 0) ? -1 : 1;
        if (std::fabs(structure_factor(s, op[0] * h + op[1] * k, op[2] * h + op[3] * k) - flip * F) > 1e-6 * (1 + std::fabs(F))) {
          std::fprintf(stderr, "%s: operator %d disagrees at %d %d\n", g.name, j + 1, h, k);
          std::fclose(f);
          return false;
        }
      }
      const double observed = std::fabs(F) * std::max(0.0, 1 + noise * normal(rng));
      if (observed < 0.05) continue;  // near-zero terms left out, as in the examples
      std::fprintf(f, "%5d %5d %10.2f %8.2f\n", h, k, observed, 0.02 * observed + 0.1);
      (*signs)[{h, k}] = F < 0 ? -1 : 1;
    }
  if (std::fclose(f) != 0) return false;
  FILE *t = std::fopen((path.substr(0, path.size() - 3) + ".signs").c_str(), "w");  // beside it, for a closer look
  if (!t) return false;
  for (const auto &e : *signs) std::fprintf(t, "%d %d %d\n", e.first.first, e.first.second, e.second);
  return std::fclose(t) == 0;
}

// Rank of the true signs of the `chosen` strongest reflections (by |F|), as the run ranks them.
int rank_of_truth(const std::string &path, const Signs &signs, int chosen) {
  rank_strongest(path.c_str(), chosen);
  int truth = 0;
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    const Reflection &r = refl[permuted[i]];
    if (signs.at({static_cast<int>(r.h), static_cast<int>(r.k)}) < 0) truth |= 1 << i;
  }
  return ranking_rank[truth];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "Usage: %s OUTDIR SEED SETS_PER_GROUP [NOISE]\n", argv[0]);
    return 1;
  }
  const std::string dir = argv[1];
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[2])));
  const int sets = std::atoi(argv[3]);
  const double noise = argc == 5 ? std::atof(argv[4]) : 0.0;
  FILE *report = fdopen(dup(fileno(stdout)), "w");
  if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;  // the program's own messages go nowhere
  fill_group_table();
  int first[2] = {0, 0}, total = 0;
  std::fprintf(report, "%-5s %4s %6s %7s %7s %7s\n", "group", "set", "atoms", "refl", "10", "12");
  for (const Group &g : groups)
    for (int set = 0; set < sets; ++set) {
      Structure s;
      int tries = 1;
      for (; tries <= 100 && !place_atoms(g, rng, &s); ++tries) {
      }
      if (tries > 100) {
        std::fprintf(stderr, "%s: no room for the atoms in 100 cells\n", g.name);
        return 1;
      }
      const std::string path = dir + "/" + g.name + "_" + std::to_string(set) + ".in";
      Signs signs;
      if (!write_data(g, s, noise, rng, path, &signs)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      const int r10 = rank_of_truth(path, signs, 10), r12 = rank_of_truth(path, signs, 12);
      fill_group_table();
      first[0] += r10 == 1;
      first[1] += r12 == 1;
      ++total;
      std::fprintf(report, "%-5s %4d %6zu %7zu %7d %7d\n", g.name, set, s.x.size(), signs.size(), r10, r12);
      std::fflush(report);
    }
  std::fprintf(report, "true signs first: %d of %d (10 strongest), %d of %d (12 strongest)\n", first[0], total,
               first[1], total);
  return 0;
}
