// Ranking the combinations of a permutation run: origin-related ties, the order, the ranking file and
// the best maps in the message area.
#include <gtest/gtest.h>
#include <unistd.h>              // for getcwd, chdir
#include <cstdio>                // for snprintf
#include <ctime>                 // for time, localtime_r, strftime
#include <limits>                // for std::numeric_limits
#include <sstream>               // for std::istringstream
#include <string>                // for std::string
#include <utility>               // for std::pair
#include <vector>                // for std::vector
#include "core/planegroups.h"    // for fill_group_table, expand_to_p1
#include "core/state.h"          // for refl, permuted, NOF_PERMUTED, perm_figures, perm_extended, ranking_order, ...
#include "display/gl/gl.h"       // for gl_init_headless
#include "permute/ranking.h"     // for tie_masks, class_leaders, rank_combinations, twins_ranked, report_ranking
#include "support/run.h"         // for make_temp_dir, read_file, write_file, split_lines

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

static std::vector<float> scores(int n) {
  std::vector<float> s;
  for (int k = 0; k < n; ++k) s.push_back(perm_extended[k].figure);
  return s;
}

TEST(Ranking, OriginShiftsOfP2TieEveryCombinationOfTwoOddReflections) {
  // (1, 0) and (0, 1): the shifts (1/2, 0), (0, 1/2), (1/2, 1/2) flip the first, the second, both.
  p2_run({{1, 0}, {0, 1}}, 2);
  int masks[16];
  EXPECT_EQ(tie_masks(masks), 4);
  int leaders[4];
  EXPECT_EQ(class_leaders(4, leaders), 1);
  EXPECT_EQ(leaders[0], 0);
  // Only the leader is judged: every twin takes its figures, whatever stood there.
  set_figures({0.2f, 0.9f, 0.4f, 0.1f});
  perm_figures[0].skewness = 1.5f;
  rank_combinations(4);
  EXPECT_EQ(ranks(4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>(ranking_order, ranking_order + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(scores(4), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.2f}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(perm_figures[k].skewness, 1.5f) << k;
  EXPECT_EQ(twins_ranked(3), 4);
}

TEST(Ranking, ARunLeftEarlyRanksTheCombinationsSeenWithTheirLeaders) {
  // (1, 0), (0, 1), (2, 0): classes {0, 1, 2, 3} and {4, 5, 6, 7}; six seen, so 6 and 7 are not ranked.
  p2_run({{1, 0}, {0, 1}, {2, 0}}, 3);
  int leaders[8];
  EXPECT_EQ(class_leaders(6, leaders), 2);
  EXPECT_EQ(std::vector<int>(leaders, leaders + 2), (std::vector<int>{0, 4}));
  set_figures({0.2f, 0.9f, 0.4f, 0.1f, 0.5f, 0.3f});
  rank_combinations(6);
  EXPECT_EQ(std::vector<int>(ranking_order, ranking_order + 6), (std::vector<int>{4, 5, 0, 1, 2, 3}));
  EXPECT_EQ(ranks(6), (std::vector<int>{3, 3, 3, 3, 1, 1}));
  EXPECT_EQ(twins_ranked(5), 2);
  EXPECT_EQ(twins_ranked(1), 4);
}

TEST(Ranking, ASignedReflectionOutsideTheRunLimitsTheShifts) {
  // (1, 1) keeps its sign only under (1/2, 1/2), which flips both chosen reflections: 0 ~ 3, 1 ~ 2.
  p2_run({{1, 0}, {0, 1}, {1, 1}}, 2);
  refl[2].phased = refl[5].phased = 1;
  set_figures({0.2f, 0.9f, 0.4f, 0.1f});
  rank_combinations(4);
  // The classes {0, 3} and {1, 2}, each with its leader's score: 1 leads with 0.9.
  EXPECT_EQ(std::vector<int>(ranking_order, ranking_order + 4), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(ranks(4), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_EQ(scores(4), (std::vector<float>{0.2f, 0.9f, 0.9f, 0.2f}));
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

// Runs report_ranking(n, all) in a new directory holding the files given, and returns that directory and
// the message lines it showed.
static std::string report_in_new_dir(int n, int all, const std::vector<std::pair<std::string, std::string>> &files,
                                     std::vector<std::string> *shown) {
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = make_temp_dir("ranking");
  for (const auto &f : files) write_file(dir + "/" + f.first, f.second);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  testing::internal::CaptureStdout();
  report_ranking(n, all);
  *shown = split_lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(chdir(cwd), 0);
  return dir;
}

// The local time as the ranking file writes it.
static std::string local_time_now() {
  const time_t now = std::time(nullptr);
  struct tm local;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", localtime_r(&now, &local));
  return text;
}

TEST(Ranking, FileOfATwoReflectionRunHeadThenBestFirstInTheLowestFreeNumber) {
  p2_run({{2, 0}, {0, 2}}, 2);
  std::snprintf(data_file, sizeof data_file, "%s", "data/two.in");
  E_norm[0] = 1.25f;
  E_norm[1] = 0.5f;
  const float none = std::numeric_limits<float>::quiet_NaN();
  const float fig[4][7] = {
      // figure, skewness, kurtosis, negative, min/max, Sigma-2, extension
      {0.5f, 0.7f, 2.5f, 0.2f, -0.4f, -1, -1},
      {0.9f, 1.0f, 3.0f, 0.1f, -0.25f, 1, 0.5f},
      {none, none, none, none, none, -1, -1},  // a map without figures
      {0.25f, 0.5f, 2.25f, 0.25f, -0.5f, 0.75f, 1}};
  for (int k = 0; k < 4; ++k) {
    perm_figures[k] = {fig[k][1], fig[k][2], fig[k][3], fig[k][4], fig[k][5], fig[k][6], 2.0f, 0};
    perm_extended[k] = {{}, {}, {40 + k, 30, 20}, {k, 2 * k, 0}, fig[k][0]};
    perm[k] = k == 1 ? 1 : k == 3 ? -1 : 0;  // the marks of an examination: 1 good, 3 bad
  }
  rank_combinations(4);

  std::vector<std::string> shown;
  const std::string before = local_time_now();
  const std::string dir = report_in_new_dir(4, 4, {{"ranking.out_1", "an earlier ranking\n"}}, &shown);
  const std::string after = local_time_now();
  EXPECT_EQ(read_file(dir + "/ranking.out_1"), "an earlier ranking\n");
  std::vector<std::string> lines = split_lines(read_file(dir + "/ranking.out_2"));
  ASSERT_EQ(lines.size(), 11u);
  // The date between the times taken before and after; the format sorts as the time does.
  ASSERT_EQ(lines[1].rfind("# written ", 0), 0u) << lines[1];
  EXPECT_GE(lines[1].substr(10), before);
  EXPECT_LE(lines[1].substr(10), after);
  lines[1] = "# written (date)";
  // |F| 10 of both (p2_run), |E| as set; the columns under their names, a dash where a figure does
  // not exist; signs first chosen first, - for a set bit; then the extended sets' sizes and the
  // refinement's flips (one per e_min), last the mark.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "# Ranking of the 4 sign combinations of data/two.in",
                       "# written (date)",
                       "# place     h     k       |F|     |E|",
                       "#     1     2     0     10.00    1.25",
                       "#     2     0     2     10.00    0.50",
                       "#",
                       "# rank  signs     score      skew  kurtosis       neg       min        S2       ext          set     flips  mark",
                       "     1  -+        0.900     1.000     3.000     0.100    -0.250     1.000     0.500     41/30/20     1/2/0     G",
                       "     2  ++        0.500     0.700     2.500     0.200    -0.400         -         -     40/30/20     0/0/0     -",
                       "     3  --        0.250     0.500     2.250     0.250    -0.500     0.750     1.000     43/30/20     3/6/0     B",
                       "     4  +-            -         -         -         -         -         -         -     42/30/20     2/4/0     -",
                   }));
  EXPECT_EQ(shown.back(), "Ranking written to ranking.out_2.");
}

TEST(Ranking, MessageAreaListsEachMapOnceWithItsOriginTwins) {
  // (1, 0) and (0, 1) are flipped by the p2 origin shifts, (2, 0) by none: eight combinations, two maps
  // of four combinations each, told apart by the sign of (2, 0), the third place.
  p2_run({{1, 0}, {0, 1}, {2, 0}}, 3);
  const float none = std::numeric_limits<float>::quiet_NaN();
  set_figures({0.2f, 0.9f, 0.4f, 0.1f, none, none, none, none});
  rank_combinations(8);
  std::vector<std::string> shown;
  const std::string dir = report_in_new_dir(8, 8, {}, &shown);
  // The leader of each map, with the score of the leader as the file prints it.
  EXPECT_EQ(shown, (std::vector<std::string>{"Best maps (rank, signs, score, combinations) :",
                                             "   1  +++       0.200  x4",
                                             "   5  ++-           -  x4",
                                             "Ranking written to ranking.out_1."}));
  // The file lists each map's four combinations together, the leader first, all with its score.
  std::vector<std::string> lines = split_lines(read_file(dir + "/ranking.out_1"));
  ASSERT_EQ(lines.size(), 8u + 8u);  // the head: title, date, places, three chosen, "#", columns
  const char *const expected[8][2] = {{"+++", "0.200"}, {"-++", "0.200"}, {"+-+", "0.200"}, {"--+", "0.200"},
                                      {"++-", "-"},     {"-+-", "-"},     {"+--", "-"},     {"---", "-"}};
  for (int i = 0; i < 8; ++i) {
    std::istringstream words(lines[8 + i]);
    int rank = 0;
    std::string signs, score;
    words >> rank >> signs >> score;
    EXPECT_EQ(rank, i < 4 ? 1 : 5) << lines[8 + i];
    EXPECT_EQ(signs, expected[i][0]) << lines[8 + i];
    EXPECT_EQ(score, expected[i][1]) << lines[8 + i];
  }
}

TEST(Ranking, TheMapsSeenOfARunLeftEarly) {
  p2_run({{2, 0}, {0, 2}}, 2);
  std::snprintf(data_file, sizeof data_file, "%s", "data/two.in");
  set_figures({0.5f, 0.9f, 0.1f});
  rank_combinations(3);
  std::vector<std::string> shown;
  const std::string dir = report_in_new_dir(3, 4, {}, &shown);
  EXPECT_EQ(shown.back(), "Ranking of the 3 maps seen written to ranking.out_1.");
  std::vector<std::string> lines = split_lines(read_file(dir + "/ranking.out_1"));
  ASSERT_EQ(lines.size(), 7u + 3u);
  EXPECT_EQ(lines[0], "# Ranking of the 3 maps seen of the 4 sign combinations of data/two.in");
  EXPECT_EQ(lines[7].substr(0, 12), "     1  -+  ");
  EXPECT_EQ(lines[9].substr(0, 12), "     3  +-  ");
}
