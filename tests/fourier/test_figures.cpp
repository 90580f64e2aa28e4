// Normalised amplitudes, epsilon factors, the figures of a map, Sigma-2 consistency and Cochran's probability.
#include <gtest/gtest.h>
#include <cmath>                 // for sqrt, tanh, exp, log
#include <utility>               // for std::pair
#include <vector>                // for std::vector
#include "core/planegroups.h"    // for fill_group_table, expand_to_p1
#include "core/state.h"          // for refl, E_norm, triplets, map_figures, FIGURES_VALID
#include "fourier/figures.h"     // for epsilon_factor, fit_wilson_line, normalise_amplitudes, sigma2_consistency, ...
#include "fourier/synthesis.h"   // for choose_and_load_map, transform_map, scale_and_tile
#include "expanded_table.h"      // for expanded_table
#include "map_fixture.h"         // for MapTest, P2_OPS

// The map of the table and its figures, as every map is made (without the drawing).
static void make_map() {
  choose_and_load_map();
  transform_map();
  scale_and_tile();
  compute_map_figures();
}

struct EpsilonCase {
  const char *group;
  int number, h, k, eps;
};

// Reflections on the mirror lines of each point group count the mirror; axes through the origin fix
// no other reflection (International Tables, the epsilon factors of the plane groups).
class Epsilon : public testing::TestWithParam<EpsilonCase> {};

TEST_P(Epsilon, CountsTheOperatorsThatFixTheReflection) {
  fill_group_table();
  const EpsilonCase &c = GetParam();
  EXPECT_EQ(epsilon_factor(c.number, c.h, c.k), c.eps) << c.group << " " << c.h << " " << c.k;
}

INSTANTIATE_TEST_SUITE_P(
    TenGroups, Epsilon,
    testing::Values(EpsilonCase{"p2", 2, 2, 3, 1}, EpsilonCase{"p2", 2, 1, 0, 1},
                    EpsilonCase{"pmm", 6, 2, 0, 2}, EpsilonCase{"pmm", 6, 0, 3, 2}, EpsilonCase{"pmm", 6, 2, 3, 1},
                    EpsilonCase{"pmg", 7, 3, 0, 2}, EpsilonCase{"pmg", 7, 0, 1, 2}, EpsilonCase{"pmg", 7, 1, 1, 1},
                    EpsilonCase{"pgg", 8, 2, 0, 2}, EpsilonCase{"pgg", 8, 0, 4, 2}, EpsilonCase{"pgg", 8, 2, 1, 1},
                    EpsilonCase{"cmm", 9, 2, 0, 2}, EpsilonCase{"cmm", 9, 0, 2, 2}, EpsilonCase{"cmm", 9, 1, 1, 1},
                    EpsilonCase{"p4", 10, 1, 0, 1}, EpsilonCase{"p4", 10, 1, 1, 1}, EpsilonCase{"p4", 10, 2, 1, 1},
                    EpsilonCase{"p4m", 11, 1, 0, 2}, EpsilonCase{"p4m", 11, 2, 2, 2}, EpsilonCase{"p4m", 11, 2, 1, 1},
                    EpsilonCase{"p4g", 12, 3, 0, 2}, EpsilonCase{"p4g", 12, 1, 1, 2}, EpsilonCase{"p4g", 12, 2, 1, 1},
                    EpsilonCase{"p6", 16, 1, 0, 1}, EpsilonCase{"p6", 16, 1, 1, 1},
                    EpsilonCase{"p6m", 17, 1, 0, 2}, EpsilonCase{"p6m", 17, 1, 1, 2}, EpsilonCase{"p6m", 17, 0, 2, 2},
                    EpsilonCase{"p6m", 17, 2, 1, 1}),
    [](const testing::TestParamInfo<EpsilonCase> &info) {
      return std::string(info.param.group) + "_" + std::to_string(info.param.h) + "_" + std::to_string(info.param.k);
    });

// Shells whose mean intensities lie on ln <I> = 4 - 6 s^2 by construction: the fit finds that line,
// whatever the order of the reflections, and a shell of zeros (no logarithm) is left out of it.
TEST(WilsonFit, FindsTheLineThroughTheShellMeans) {
  const auto line = [](double s2) { return std::exp(4 - 6 * s2); };
  // Three shells of two (6 reflections: the least of 3 shells); in each, copy-weighted mean = line:
  // (2 * 2L + 4 * L/2) / 6 = L, and (2 * L/2 + 2 * 3L/2) / 4 = L.
  const double s2[6] = {0.5, 0.25, 0.65, 0.25, 0.5, 0.65};
  const double copies[6] = {2, 2, 2, 4, 2, 2};
  const double times[6] = {0.5, 2, 0.5, 0.5, 1.5, 1.5};
  double intensity[6];
  for (int i = 0; i < 6; ++i) intensity[i] = times[i] * line(s2[i]);
  WilsonLine fit = fit_wilson_line(s2, intensity, copies, 6);
  ASSERT_TRUE(fit.valid);
  EXPECT_NEAR(fit.a, 4, 1e-9);
  EXPECT_NEAR(fit.b, -6, 1e-9);

  intensity[0] = intensity[4] = 0;  // the shell at s^2 = 0.5 is empty: the other two still give the line
  fit = fit_wilson_line(s2, intensity, copies, 6);
  ASSERT_TRUE(fit.valid);
  EXPECT_NEAR(fit.a, 4, 1e-9);
  EXPECT_NEAR(fit.b, -6, 1e-9);

  const double zeros[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(fit_wilson_line(s2, zeros, copies, 6).valid);
  // One reflection: one shell, a level without a slope.
  const double one = 7.5;
  fit = fit_wilson_line(s2, &one, copies, 1);
  ASSERT_TRUE(fit.valid);
  EXPECT_NEAR(fit.a, std::log(7.5), 1e-12);
  EXPECT_EQ(fit.b, 0);
}

// pmm, cell 10 x 10: three shells of equal resolution, |F|^2 = eps E^2 exp(4 - 6 s^2) with E^2 chosen so
// that each shell's copy-weighted mean E^2 is 1. (5, 0) on a mirror (eps 2, 2 copies) and (4, 3) (4 copies)
// share s^2 = 0.25: E^2 = 2 and 1/2 average to 1 only when each counts as often as it occurs over the plane.
TEST(NormalisedAmplitudes, EpsilonAndCopiesOnTheWilsonLine) {
  struct Row {
    int h, k;
    double e2;
  };
  const Row rows[] = {{7, 4, 1.5}, {5, 0, 2}, {5, 5, 0.5}, {4, 3, 0.5}, {8, 1, 0.5}, {7, 1, 1.5}};
  std::vector<std::vector<int>> table;
  for (const Row &r : rows) table.push_back({r.h, r.k, 1});
  expanded_table(6, table);
  for (int i = 0; i < 6; ++i) {
    const double s2 = (rows[i].h * rows[i].h + rows[i].k * rows[i].k) / 100.0;
    const double eps = rows[i].k == 0 ? 2 : 1;
    refl[i].F = static_cast<float>(std::sqrt(eps * rows[i].e2 * std::exp(4 - 6 * s2)));
  }
  normalise_amplitudes();
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(E_norm[i], std::sqrt(rows[i].e2), 2e-6) << rows[i].h << " " << rows[i].k;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(E_norm[j * 6 + i], E_norm[i]) << "copy " << j;
  }
}

TEST(Sigma2, ConsistencyAndExtensionOfAHandMadeTripletSet) {
  init_state();
  nof_refl_unique = nof_refl = 5;
  const float F[5] = {1, 1, 1, -1, 1};
  const float phased[5] = {1, 1, 1, 1, 0};
  for (int u = 0; u < 5; ++u) {
    refl[u].F = F[u];
    refl[u].phased = phased[u];
  }
  // Signed triplets: (+)(+)(+) f +1 holds, weight 2; (+)(+)(-) f +1 fails, weight 1;
  // (+)(+)(-) f +1 fails again, weight 1. Reflection 4 (unsigned) is predicted + with weight 1 and - with 3.
  const Triplet set[] = {{0, 1, 2, 1, 2}, {0, 1, 3, 1, 1}, {1, 2, 3, 1, 1}, {4, 0, 1, 1, 1}, {4, 0, 3, 1, 3}};
  nof_triplets = 5;
  for (int t = 0; t < 5; ++t) triplets[t] = set[t];
  int count = 0;
  float extension = 0;
  EXPECT_NEAR(sigma2_consistency(&count, &extension), 2.0 / 4.0, 1e-6);
  EXPECT_EQ(count, 3);
  EXPECT_NEAR(extension, (3.0 - 1.0) / 4.0, 1e-6);
  refl[3].phased = 0;  // only the first triplet keeps all three signed
  EXPECT_EQ(sigma2_consistency(&count, nullptr), 1.0f);
  EXPECT_EQ(count, 1);
  refl[2].phased = 0;  // none does
  EXPECT_EQ(sigma2_consistency(&count, &extension), -1.0f);
  EXPECT_EQ(count, 0);
}

TEST(Sigma2, PairsOfAReflectionAndCochransProbability) {
  // p2, equal amplitudes: every |E| is 1. (1, 1) = (1, 0) + (0, 1) and = (2, 1) + (-1, 0).
  expanded_table(2, {{1, 0, 5}, {0, 1, 5}, {1, 1, 5}, {2, 1, 5}});
  normalise_amplitudes();
  refl[0].phased = refl[1].phased = refl[3].phased = 1;
  refl[1].F = -5;  // (0, 1) (-)
  refl[4].phased = refl[5].phased = refl[7].phased = 1;  // their p2 copies, as a click leaves them
  refl[5].F = -5;
  SigmaPair pairs[4];
  double sum = 0;
  ASSERT_EQ(sigma2_pairs(1, 1, pairs, 4, &sum), 2);
  // (1,0)(+) with (0,1)(-): gives (-); (2,1)(+) with (-1,0)(+): gives (+). Each h' counted once: sum 0.
  EXPECT_NEAR(sum, 0.0, 1e-6);
  int minus = pairs[0].s1 * pairs[0].s2 < 0 ? 0 : 1;
  EXPECT_EQ(pairs[minus].s1 * pairs[minus].s2, -1);
  EXPECT_EQ(pairs[1 - minus].s1 * pairs[1 - minus].s2, 1);
  // 1/2 + 1/2 tanh(e sum / sqrt(N)) with e = 2, sum = 1.5, N = 9: 1/2 + 1/2 tanh(1) = 0.8807971.
  EXPECT_NEAR(cochran_probability(2, 1.5, 9), 0.8807971, 1e-6);
  EXPECT_NEAR(cochran_probability(2, -1.5, 9), 1 - 0.8807971, 1e-6);
}

// Two waves along a, 2 cos 2 pi x + 2 cos 4 pi x (the Friedel mates double each): mean rho^2 = 4,
// mean rho^3 = 3/4 * 8 = 6 (the cos^2 t cos 2t term), so the skewness is 6 / 4^1.5 = 0.75; the
// fourth moment is 16 (3/8 + 6/4 + 3/8) = 36 (only the cos^4 and cos^2 cos^2 terms survive), kurtosis 36 / 16 = 2.25.
TEST_F(MapTest, SkewnessKurtosisAndMinimumOfTwoWaves) {
  build_table({{1, 0, 1, true}, {2, 0, 1, true}, {10, 10, 1, false}}, P2_OPS);
  plan();
  make_map();
  ASSERT_EQ(FIGURES_VALID, 1);
  EXPECT_NEAR(map_figures.skewness, 0.75, 1e-4);
  EXPECT_NEAR(map_figures.kurtosis, 2.25, 1e-4);
  // Deepest minimum and negative share from the direct cosine sum at the grid points.
  double maximum = 0, minimum = 1e300, negative = 0, all = 0;
  for (double v : direct_grid(false, &maximum)) {
    minimum = std::min(minimum, v);
    all += v * v;
    if (v < 0) negative += v * v;
  }
  EXPECT_NEAR(map_figures.min_ratio, minimum / maximum, 1e-4);
  EXPECT_NEAR(minimum / maximum, -2.25 / 4, 0.005);  // the continuous minimum, at cos 2 pi x = -1/4
  EXPECT_NEAR(map_figures.negative, negative / all, 1e-4);
  EXPECT_NEAR(map_figures.combined, map_figures.skewness - map_figures.negative + 0, 1e-6);  // no triplets
}

TEST_F(MapTest, OneWaveHasNoSkewAndHalfItsSquareBelowZero) {
  // 2 cos 2 pi x: mean cos^3 = 0, min/max = -1, kurtosis (3/8) / (1/2)^2 = 1.5.
  build_table({{1, 0, 1, true}, {10, 10, 1, false}}, P2_OPS);
  plan();
  make_map();
  ASSERT_EQ(FIGURES_VALID, 1);
  EXPECT_NEAR(map_figures.skewness, 0, 1e-4);
  EXPECT_NEAR(map_figures.min_ratio, -1, 1e-4);
  EXPECT_NEAR(map_figures.negative, 0.5, 1e-4);
  EXPECT_NEAR(map_figures.kurtosis, 1.5, 1e-4);
}

// F(000) adds the same amount everywhere: the figures of the two waves above stay those of the waves
// alone (0.75, 2.25, the cosine sum's minimum), whatever F(000) is, raised (the 50.9 of a student's
// origin clicks), lowered until the whole map lies below zero, or above the waves' largest value.
TEST_F(MapTest, FiguresDoNotMoveWithF000) {
  build_table({{1, 0, 1, true}, {2, 0, 1, true}, {10, 10, 1, false}}, P2_OPS);
  plan();
  double maximum = 0, minimum = 1e300, negative = 0, all = 0;
  for (double v : direct_grid(false, &maximum)) {  // F(000) is 0 here
    minimum = std::min(minimum, v);
    all += v * v;
    if (v < 0) negative += v * v;
  }
  for (float f000 : {0.0f, 2.0f, 50.9f, -3.0f, -50.9f}) {
    refl[nof_refl].F = f000;
    make_map();
    ASSERT_EQ(FIGURES_VALID, 1) << "F(000) " << f000;
    EXPECT_NEAR(map_figures.skewness, 0.75, 1e-3) << "F(000) " << f000;
    EXPECT_NEAR(map_figures.kurtosis, 2.25, 1e-3) << "F(000) " << f000;
    EXPECT_NEAR(map_figures.negative, negative / all, 1e-4) << "F(000) " << f000;
    EXPECT_NEAR(map_figures.min_ratio, minimum / maximum, 1e-4) << "F(000) " << f000;
  }
}

TEST_F(MapTest, PattersonAndEmptyMapsHaveNoFigures) {
  build_table({{1, 0, 1, false}, {10, 10, 1, false}}, P2_OPS);
  plan();
  make_map();
  EXPECT_EQ(FIGURES_VALID, 0);
  refl[0].phased = 1;
  refl[0].F = 0;  // a Fourier map of zeros has no maximum to scale by
  make_map();
  EXPECT_EQ(FIGURES_VALID, 0);
  refl[nof_refl].F = 5;  // F(000) alone: a flat map, nothing to judge
  make_map();
  EXPECT_EQ(FIGURES_VALID, 0);
}
