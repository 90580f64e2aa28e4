// Ranking the combinations of a permutation run: origin-related ties, the order, and the ranking file.
#include <gtest/gtest.h>
#include <unistd.h>              // for getcwd, chdir
#include <string>                // for std::string
#include <vector>                // for std::vector
#include "core/planegroups.h"    // for fill_group_table, expand_to_p1
#include "core/state.h"          // for refl, permuted, NOF_PERMUTED, perm_figures, perm_extended, ranking_order, ...
#include "display/gl/gl.h"       // for gl_init_headless
#include "permute/ranking.h"     // for tie_masks, rank_combinations, format_ranking_line, report_ranking
#include "support/run.h"         // for make_temp_dir, read_file, write_file

// A p2 table of the given reflections, the first `chosen` of them chosen for permutation in order.
static void p2_run(const std::vector<std::pair<int, int>> &hk, int chosen) {
  init_state();
  gl_init_headless(1280, 1024);
  fill_group_table();
  plane_group = 2;
  nof_refl_unique = nof_refl = static_cast<int>(hk.size());
  for (size_t i = 0; i < hk.size(); ++i)
    refl[i] = {static_cast<float>(hk[i].first), static_cast<float>(hk[i].second), 10, 1, 0, 1, 0, 0, 0, 1};
  expand_to_p1();
  NOF_PERMUTED = chosen;
  for (int i = 0; i < chosen; ++i) permuted[i] = i;
}

static void set_figures(const std::vector<float> &figure) {
  for (size_t k = 0; k < figure.size(); ++k) {
    perm_figures[k] = MapFigures{};
    perm_figures[k].sigma2 = perm_figures[k].extension = -1;
    perm_extended[k] = ExtendedFigures{};
    perm_extended[k].figure = figure[k];
  }
}

static std::vector<int> ranks(int n) { return std::vector<int>(ranking_rank, ranking_rank + n); }

TEST(Ranking, OriginShiftsOfP2TieEveryCombinationOfTwoOddReflections) {
  // (1, 0) and (0, 1): the shifts (1/2, 0), (0, 1/2), (1/2, 1/2) flip the first, the second, both.
  p2_run({{1, 0}, {0, 1}}, 2);
  int masks[16];
  EXPECT_EQ(tie_masks(masks), 4);
  set_figures({0.2f, 0.9f, 0.4f, 0.1f});
  rank_combinations(4);
  EXPECT_EQ(ranks(4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(ranking_order[0], 0);  // within a tie, in combination order
}

TEST(Ranking, ASignedReflectionOutsideTheRunLimitsTheShifts) {
  // (1, 1) keeps its sign only under (1/2, 1/2), which flips both chosen reflections: 0 ~ 3, 1 ~ 2.
  p2_run({{1, 0}, {0, 1}, {1, 1}}, 2);
  refl[2].phased = refl[5].phased = 1;
  set_figures({0.2f, 0.9f, 0.4f, 0.1f});
  rank_combinations(4);
  EXPECT_EQ(std::vector<int>(ranking_order, ranking_order + 4), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(ranks(4), (std::vector<int>{3, 1, 1, 3}));
}

TEST(Ranking, EvenReflectionsDoNotTieButEqualFiguresShareARank) {
  p2_run({{2, 0}, {0, 2}}, 2);
  int masks[16];
  EXPECT_EQ(tie_masks(masks), 1);
  set_figures({0.5f, 0.9f, 0.1f, 0.9f});
  rank_combinations(4);
  EXPECT_EQ(std::vector<int>(ranking_order, ranking_order + 4), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(ranks(4), (std::vector<int>{3, 1, 4, 1}));
}

TEST(Ranking, TheSameReflectionChosenTwiceTiesTheEarlierPlace) {
  p2_run({{2, 0}, {0, 2}}, 2);
  permuted[1] = 0 + nof_refl_unique;  // the copy (-2, 0) of the first: only the second place counts
  set_figures({0.5f, 0.9f, 0.1f, 0.3f});
  rank_combinations(4);
  EXPECT_EQ(ranks(4), (std::vector<int>{1, 1, 3, 3}));
}

TEST(Ranking, FileLinesOfATwoReflectionRunBestFirstInTheLowestFreeNumber) {
  p2_run({{2, 0}, {0, 2}}, 2);
  const float fig[4][7] = {
      // figure, skewness, kurtosis, negative, min/max, Sigma-2, extension
      {0.5f, 0.7f, 2.5f, 0.2f, -0.4f, -1, -1},
      {0.9f, 1.0f, 3.0f, 0.1f, -0.25f, 1, 0.5f},
      {0.1f, 0.4f, 2.0f, 0.3f, -0.6f, 0, -1},
      {0.25f, 0.5f, 2.25f, 0.25f, -0.5f, 0.75f, 1}};
  for (int k = 0; k < 4; ++k) {
    perm_figures[k] = {fig[k][1], fig[k][2], fig[k][3], fig[k][4], fig[k][5], fig[k][6], 2.0f, 0};
    perm_extended[k] = {{}, {}, {40 + k, 30, 20}, {k, 2 * k, 0}, fig[k][0]};
  }
  rank_combinations(4);

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = make_temp_dir("ranking");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  write_file(dir + "/ranking.out_1", "an earlier ranking\n");
  report_ranking(4);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(read_file(dir + "/ranking.out_1"), "an earlier ranking\n");
  // rank, signs (first chosen first, - for bit set), figure, skewness, kurtosis, negative, min/max, Sigma-2,
  // extension, the extended sets' sizes and the refinement's flips (one per e_min)
  EXPECT_EQ(read_file(dir + "/ranking.out_2"),
            "   1  -+     0.900     1.000     3.000     0.100    -0.250     1.000     0.500     41/30/20     1/2/0\n"
            "   2  ++     0.500     0.700     2.500     0.200    -0.400         -         -     40/30/20     0/0/0\n"
            "   3  --     0.250     0.500     2.250     0.250    -0.500     0.750     1.000     43/30/20     3/6/0\n"
            "   4  +-     0.100     0.400     2.000     0.300    -0.600     0.000         -     42/30/20     2/4/0\n");
}
