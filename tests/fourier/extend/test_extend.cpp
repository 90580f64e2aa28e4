// Extending chosen signs by Sigma-2, the greedy refinement on the E-map, origin holding, and the E-map
// of the symmetric unit against the whole cell.
#include <gtest/gtest.h>
#include <algorithm>                // for std::min, std::max
#include <cmath>                    // for tanh, cos, log, fabs, sqrt, M_PI
#include <map>                      // for std::map
#include <set>                      // for std::set
#include <string>                   // for std::string
#include <utility>                  // for std::pair
#include <vector>                   // for std::vector
#include "core/state.h"             // for refl, E_norm, nof_refl, nof_refl_unique
#include "fourier/expanded_table.h" // for expanded_table
#include "fourier/extend/extend.h"  // for WorkingSet, build_working_set, sigma2_cycles, refine_on_emap, ...

namespace {

// One reflection of a hand-made table: indices and |E|.
struct Row {
  int h, k;
  float e;
};

// A table of the rows in plane group pg, expanded as start-up expands it, every copy with its row's |E|.
void table(int pg, const std::vector<Row> &rows) {
  std::vector<std::vector<int>> hk;
  for (const Row &r : rows) hk.push_back({r.h, r.k, 1});
  expanded_table(pg, hk);
  for (int r = 0; r < nof_refl; ++r) E_norm[r] = rows[r % nof_refl_unique].e;
}

// The member of the working set that is reflection (h, k) as read; -1 when it is not one.
int member(const WorkingSet &ws, int h, int k) {
  for (int i = 0; i < ws.size; ++i)
    if (static_cast<int>(refl[ws.u[i]].h) == h && static_cast<int>(refl[ws.u[i]].k) == k) return i;
  return -1;
}

}  // namespace

// One free reflection h of two chosen ones: one cycle from x = 0 gives x = tanh(c |E(h)| t), with
// t = 2 s(1,1) s(1,2) f |E(1,1) E(1,2)| (the one pair, in both orders). In p2, h = (2,3) = (1,1) + (1,2), f = +1.
// In pmg, h = (2,1) = (1,-1) + (1,2), and F(h,-k) = (-1)^h F(h,k) makes f = -1. With |E| 2, 1.5, 1 and
// c = 1/1000: t = 6 and x = tanh(+-0.006) = +-0.005999928.
TEST(Sigma2Extension, OneCycleOnThreeReflections) {
  const double x = 0.005999928;
  const struct {
    const char *group;
    int number, h, k;
    double f;
  } groups[] = {{"p2", 2, 2, 3, 1}, {"pmg", 7, 2, 1, -1}};
  for (const auto &g : groups) {
    table(g.number, {{1, 1, 2.0f}, {1, 2, 1.5f}, {g.h, g.k, 1.0f}});
    const int places[2] = {0, 1};
    WorkingSet ws;
    build_working_set(places, 2, &ws);
    const int free = member(ws, g.h, g.k);
    ASSERT_GE(free, 0) << g.group;
    ExtendScratch scratch;
    // Combination k: bit 0 set makes (1, 1) (-), bit 1 (1, 2).
    for (int k = 0; k < 4; ++k) {
      sigma2_cycles(ws, 0, k, 1, &scratch);
      const double s1 = k & 1 ? -1 : 1, s2 = k & 2 ? -1 : 1;
      EXPECT_NEAR(scratch.x[free], g.f * s1 * s2 * x, 2e-9) << g.group << " combination " << k;
      EXPECT_EQ(scratch.x[member(ws, 1, 1)], s1) << g.group << ": a chosen sign stays";
    }
    sigma2_cycles(ws, 0, 0, 0, &scratch);
    EXPECT_EQ(scratch.x[free], 0) << g.group << ": no cycle, no estimate";
  }
}

// p2, (1, 0) chosen and (2, 0) free, |E| 1 each: the map 2 cos 2 pi x + s 2 cos 4 pi x. The greedy pass
// keeps the sign that gives the smaller negative share, which a direct sum over the grid decides, and
// never flips the chosen reflection.
TEST(Refinement, GreedyFlipOnATwoReflectionMap) {
  table(2, {{1, 0, 1.0f}, {2, 0, 1.0f}});
  const int place = 0;
  WorkingSet ws;
  build_working_set(&place, 1, &ws);
  ASSERT_EQ(ws.level_size[0], 2);
  const int n = ws.grid;
  // Negative share of 2 s1 cos 2 pi x + 2 s2 cos 4 pi x over the n points of a row (every row is alike).
  const auto negative = [n](int s1, int s2) {
    double below = 0, all = 0;
    for (int i = 0; i < n; ++i) {
      const double v = 2 * s1 * std::cos(2 * M_PI * i / n) + 2 * s2 * std::cos(4 * M_PI * i / n);
      all += v * v;
      if (v < 0) below += v * v;
    }
    return below / all;
  };
  ASSERT_LT(negative(1, 1), negative(1, -1));  // the peaky one: cos 4 pi x adds to the peak of cos 2 pi x
  ExtendScratch scratch;
  struct Case {
    int combination, s2, s2_after, flips;
  } cases[] = {{0, -1, 1, 1}, {0, 1, 1, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};
  for (const Case &c : cases) {
    const int s1 = c.combination ? -1 : 1;
    scratch.s = {static_cast<signed char>(s1), static_cast<signed char>(c.s2)};
    EXPECT_EQ(refine_on_emap(ws, 0, c.combination, &scratch), c.flips) << "combination " << c.combination << ", s2 " << c.s2;
    EXPECT_EQ(scratch.s[0], s1);
    EXPECT_EQ(scratch.s[1], c.s2_after);
    float share = 0, entropy = 0;
    emap_scores(ws, scratch, &share, &entropy);
    EXPECT_NEAR(share, negative(s1, c.s2_after), 1e-5);
  }
}

// The weak reflections' cost against the negative share. p2, ten chosen reflections and one free, (-1,2),
// and the weak (0,2) (|E| 0.1), which six pairs of members and (0,1) with itself add up to. Direct sums
// over the cell give the negative part (sum of rho^2 where rho < 0), the sum of rho^2, and P(0,2) over its
// spread z (the spread: the root of the sum of the squared weights of each pair of members) for either
// sign of (-1,2). In both combinations (+) makes the map less negative. With (1,1) and (-1,1) (-), (0,2)
// lies beyond WEAK_Z spreads with (+), and the cost of that, WEAK_COST (sum of rho^2) / (members) per
// spread, makes (-) the better sign. With (1,1) alone (-), z stays within WEAK_Z for both signs, so the
// negative share decides, though a cost of every spread (not only those beyond WEAK_Z) would not let it.
TEST(Refinement, WeakReflectionAgainstTheNegativeShare) {
  const std::vector<Row> rows = {{1, 0, 2.0f},  {0, 1, 2.0f},  {1, 1, 1.5f},  {-1, 1, 1.5f},
                                 {2, 1, 1.2f},  {-2, 1, 1.2f}, {1, 2, 1.4f},  {2, 0, 1.6f},
                                 {2, 2, 1.1f},  {-2, 2, 1.0f}, {-1, 2, 1.3f}, {0, 2, 0.1f}};
  const int chosen = 10, free_row = 10, weak_row = 11;
  table(2, rows);
  std::vector<int> places;
  for (int i = 0; i < chosen; ++i) places.push_back(i);
  WorkingSet ws;
  build_working_set(places.data(), chosen, &ws);
  ASSERT_EQ(ws.level_size[0], 11);
  const int free = member(ws, -1, 2);
  ASSERT_EQ(free, free_row);
  ASSERT_EQ(ws.weak, 1);

  // Every point of the members (copies and mates) with its row and sign factor.
  struct Point {
    int h, k, row, f;
  };
  std::vector<Point> points;
  for (int r = 0; r < nof_refl; ++r) {
    const int u = r % nof_refl_unique, h = static_cast<int>(refl[r].h), k = static_cast<int>(refl[r].k);
    if (u == weak_row) continue;
    for (const Point &p : {Point{h, k, u, static_cast<int>(refl[r].sym_sign)}, Point{-h, -k, u, static_cast<int>(refl[r].sym_sign)}}) {
      bool seen = false;
      for (const Point &q : points) seen = seen || (q.h == p.h && q.k == p.k);
      if (!seen) points.push_back(p);
    }
  }
  // For signs of the rows: the negative part, the sum of rho^2, P(0,2) and z.
  struct Sums {
    double below, all, p, z;
  };
  const int n = ws.grid;
  const auto sums = [&](const std::vector<int> &sign) {
    Sums out{0, 0, 0, 0};
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double v = 0;
        for (const Point &p : points) v += sign[p.row] * p.f * rows[p.row].e * std::cos(2 * M_PI * (p.h * x + p.k * y) / n);
        out.all += v * v;
        if (v < 0) out.below += v * v;
      }
    std::map<std::pair<int, int>, double> weight;  // pair of rows: summed weight
    for (const Point &p : points)
      for (const Point &q : points)
        if (p.h + q.h == 0 && p.k + q.k == 2) {
          const double w = p.f * q.f * rows[p.row].e * rows[q.row].e;
          out.p += w * sign[p.row] * sign[q.row];
          weight[{std::min(p.row, q.row), std::max(p.row, q.row)}] += w;
        }
    double squares = 0;
    for (const auto &w : weight) squares += w.second * w.second;
    EXPECT_EQ(weight.size(), 7u) << "six pairs and (0,1) with itself";
    out.z = std::fabs(out.p) / std::sqrt(squares);
    return out;
  };
  const struct {
    int combination, best;  // bit i set: chosen row i (-); the sign of (-1,2) the refinement keeps
  } cases[] = {{0b1100, -1}, {0b0100, 1}};
  ExtendScratch scratch;
  for (const auto &c : cases) {
    std::vector<int> sign(rows.size());
    for (int i = 0; i < chosen; ++i) sign[i] = (c.combination >> i) & 1 ? -1 : 1;
    sign[free_row] = 1;
    const Sums plus = sums(sign);
    sign[free_row] = -1;
    const Sums minus = sums(sign);
    ASSERT_LT(plus.below, minus.below) << c.combination << ": the negative share alone prefers (+)";
    const auto cost = [](const Sums &x, double z) { return x.below + WEAK_COST * x.all / 11 * z; };
    const bool beyond = cost(minus, std::max(minus.z - WEAK_Z, 0.0)) < cost(plus, std::max(plus.z - WEAK_Z, 0.0));
    ASSERT_EQ(beyond ? -1 : 1, c.best) << c.combination;
    if (c.best == 1) {
      ASSERT_LT(cost(minus, minus.z), cost(plus, plus.z)) << "a cost of every spread prefers (-)";
    }

    for (const int start : {1, -1}) {
      scratch.s.assign(11, 0);
      for (int i = 0; i < 11; ++i) scratch.s[i] = static_cast<signed char>(i == free ? start : start_sign(ws, i, c.combination));
      EXPECT_EQ(refine_on_emap(ws, 0, c.combination, &scratch), start == c.best ? 0 : 1) << c.combination << " from " << start;
      EXPECT_EQ(scratch.s[free], c.best) << c.combination << " from " << start;
      for (int i = 0; i < chosen; ++i) EXPECT_EQ(scratch.s[i], start_sign(ws, i, c.combination)) << "a chosen sign stays";
      EXPECT_NEAR(scratch.weak_sum[0], (c.best == 1 ? plus : minus).p, 1e-4) << "P(0,2) of the signs kept";
    }
  }
}

// Origin: while an allowed origin shift changes no chosen sign, the strongest free reflection that it
// changes is held at (+). p2 allows the shifts (1/2, 0), (0, 1/2), (1/2, 1/2), which change the signs of
// h odd, k odd, h + k odd; p4g only (1/2, 1/2); p6 none (International Tables, the origins of the plane
// groups; the program's start-up notes "eo(oe)" for p4g and "Origin is fixed in p6.").
TEST(Origin, HeldReflectionsInP2AndP4g) {
  struct Case {
    const char *what;
    int group;
    std::vector<Row> rows;  // the chosen first, then the others, strongest first
    int chosen;
    std::set<std::pair<int, int>> held;
  };
  const std::vector<Case> cases = {
      {"p2, all chosen even: (1,1) fixes two shifts, (1,0) the third", 2,
       {{2, 0, 2}, {0, 2, 2}, {1, 1, 2.0f}, {1, 0, 1.8f}, {0, 1, 1.6f}, {3, 1, 1.4f}}, 2, {{1, 1}, {1, 0}}},
      {"p2, (1,0) chosen: only (0, 1/2) is free, (1,1) holds it", 2,
       {{1, 0, 2}, {2, 0, 2}, {1, 1, 2.0f}, {0, 1, 1.8f}, {1, 2, 1.6f}}, 2, {{1, 1}}},
      {"p2, (1,0) and (0,1) chosen: the origin is fixed", 2, {{1, 0, 2}, {0, 1, 2}, {1, 1, 2.0f}, {2, 1, 1.8f}}, 2, {}},
      {"p4g, chosen h + k even: (2,1) holds (1/2, 1/2)", 12,
       {{2, 0, 2}, {1, 1, 2}, {2, 2, 2.0f}, {2, 1, 1.8f}, {3, 0, 1.6f}}, 2, {{2, 1}}},
      {"p4g, (2,1) chosen: the origin is fixed", 12, {{2, 1, 2}, {2, 2, 2.0f}, {3, 0, 1.8f}}, 1, {}},
      {"p6: no shift", 16, {{2, 0, 2}, {1, 1, 2.0f}, {1, 0, 1.8f}}, 1, {}},
  };
  for (const Case &c : cases) {
    table(c.group, c.rows);
    std::vector<int> places;
    for (int i = 0; i < c.chosen; ++i) places.push_back(i);
    WorkingSet ws;
    build_working_set(places.data(), c.chosen, &ws);
    ASSERT_EQ(ws.size, static_cast<int>(c.rows.size())) << c.what;
    std::set<std::pair<int, int>> held;
    for (int i = 0; i < ws.size; ++i) {
      if (!ws.held[i]) continue;
      held.insert({static_cast<int>(refl[ws.u[i]].h), static_cast<int>(refl[ws.u[i]].k)});
      EXPECT_EQ(start_sign(ws, i, 0), 1) << c.what;
    }
    EXPECT_EQ(held, c.held) << c.what;
  }
}

// The E-map on the symmetric unit, weighted by the cell points each point stands for, against the
// direct cosine sum over every point of the cell: negative share and entropy. Every reflection is
// chosen (so nothing is refined), with signs that differ from one reflection to the next.
TEST(EMap, SymmetricUnitGivesTheWholeCell) {
  const struct {
    const char *group;
    int number;
  } groups[] = {{"p2", 2}, {"pmg", 7}, {"pgg", 8}, {"cmm", 9}, {"p4g", 12}, {"p6m", 17}};
  // No two of them symmetry copies of one another in any of the groups.
  const std::vector<Row> rows = {{1, 1, 1.5f}, {2, 0, 1.2f}, {1, 3, 2.0f}, {3, 2, 0.9f},
                                 {2, 2, 1.1f}, {0, 4, 1.3f}, {2, 1, 1.4f}};
  const int k = 0b0100110;  // (2,0), (1,3) and (0,4) (-)
  for (const auto &g : groups) {
    table(g.number, rows);
    const int places[7] = {0, 1, 2, 3, 4, 5, 6};
    WorkingSet ws;
    build_working_set(places, 7, &ws);
    ExtendScratch scratch;
    scratch.s.resize(7);
    for (int i = 0; i < 7; ++i) scratch.s[i] = static_cast<signed char>(start_sign(ws, i, k));
    ASSERT_EQ(refine_on_emap(ws, 0, k, &scratch), 0);
    float share = 0, entropy = 0;
    emap_scores(ws, scratch, &share, &entropy);

    // The direct map: every distinct point of the expanded table, sign = chosen sign times the copy's factor.
    std::map<std::pair<int, int>, double> terms;
    for (int r = 0; r < nof_refl; ++r) {
      const int u = r % nof_refl_unique, s = (k >> u) & 1 ? -1 : 1;
      const double term = s * refl[r].sym_sign * E_norm[r];
      terms[{static_cast<int>(refl[r].h), static_cast<int>(refl[r].k)}] = term;
      terms[{-static_cast<int>(refl[r].h), -static_cast<int>(refl[r].k)}] = term;
    }
    const int n = ws.grid;
    std::vector<double> rho(static_cast<size_t>(n) * n, 0.0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        for (const auto &t : terms)
          rho[static_cast<size_t>(y) * n + x] += t.second * std::cos(2 * M_PI * (t.first.first * x + t.first.second * y) / n);
    double all = 0, below = 0, positive = 0;
    for (double v : rho) {
      all += v * v;
      if (v < 0) below += v * v;
      if (v > 0) positive += v;
    }
    double expected_entropy = 0;
    for (double v : rho)
      if (v > 0) expected_entropy += v / positive * std::log(v / positive);
    EXPECT_NEAR(share, below / all, 1e-4) << g.group;
    EXPECT_NEAR(entropy, expected_entropy, 1e-3) << g.group;
    EXPECT_LE(ws.points, n * n / 2 + 8) << g.group << ": the unit is at most half the cell";
  }
}

// The two threads of a run give every combination what one thread gives it alone; the figure adds
// the six scores standardised over the run (mean 0, so the figures of a run add up to 0).
TEST(Extension, TwoThreadsAndTheStandardisedFigure) {
  table(2, {{2, 1, 2.3f}, {1, 3, 2.0f}, {3, 2, 1.9f}, {1, 1, 1.6f}, {3, 4, 1.5f}, {4, 1, 1.4f}, {2, 3, 1.2f},
            {1, 2, 1.1f}, {4, 3, 1.0f}, {2, 5, 0.9f}});
  const int places[3] = {0, 1, 2};
  WorkingSet ws;
  build_working_set(places, 3, &ws);
  std::vector<ExtendedFigures> run(8);
  const int all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(extend_combinations(ws, all, 8, run.data()));
  ExtendScratch scratch;
  double sum = 0;
  for (int k = 0; k < 8; ++k) {
    ExtendedFigures alone;
    extend_combination(ws, k, &scratch, &alone);
    for (int level = 0; level < EXTEND_LEVELS; ++level) {
      EXPECT_EQ(run[k].negative[level], alone.negative[level]) << k;
      EXPECT_EQ(run[k].entropy[level], alone.entropy[level]) << k;
      EXPECT_EQ(run[k].flips[level], alone.flips[level]) << k;
      EXPECT_EQ(run[k].size[level], ws.level_size[level]) << k;
    }
    sum += run[k].figure;
  }
  EXPECT_NEAR(sum, 0, 1e-4);
}
