// Ranked permutation runs on the bundled examples: the true signs of the ten strongest reflections
// come out among the best ten, and the ranking file lists every combination.
#include <gtest/gtest.h>
#include <algorithm>                  // for std::stable_sort
#include <cstdio>                     // for printf
#include <cstdlib>                    // for getenv
#include <fstream>                    // for std::ifstream
#include <sstream>                    // for std::istringstream
#include <string>                     // for std::string
#include <utility>                    // for std::pair
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, source_path
#include "test_interact_helpers.h"    // for Layout, find_line, true_signs

// Chooses the ten strongest reflections of data, runs M, and returns the rank of the true signs (0: not
// listed), with the best lines of the ranking file in top.
static int rank_of_true_signs(const std::string &data, const std::string &signs_file, std::string *top);

class RankedExample : public testing::TestWithParam<const char *> {};

TEST_P(RankedExample, TrueSignsOfTheTenStrongestRankAmongTheBestTen) {
  const std::string name = GetParam();
  std::string top;
  const int rank = rank_of_true_signs(source_path("examples/" + name + ".in"),
                                      source_path("examples/" + name + ".signs"), &top);
  EXPECT_GE(rank, 1) << "true signs not listed";
  EXPECT_LE(rank, 10) << "true signs ranked " << rank << "; best:\n" << top;
  std::printf("%s: true signs ranked %d\n%s", name.c_str(), rank, top.c_str());
}

INSTANTIATE_TEST_SUITE_P(Examples, RankedExample, testing::Values("p2", "pgg", "p6"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// The same on the benchmark inputs, which are not part of the source tree: run with
// TAVELIN_BENCH_DATA=DIR and --gtest_also_run_disabled_tests to see where the true signs rank.
class RankedBenchData : public testing::TestWithParam<const char *> {};

TEST_P(RankedBenchData, DISABLED_RankOfTheTrueSignsOfTheTenStrongest) {
  const char *dir = std::getenv("TAVELIN_BENCH_DATA");
  if (!dir) GTEST_SKIP() << "TAVELIN_BENCH_DATA not set";
  const std::string name = GetParam();
  std::string top;
  const int rank = rank_of_true_signs(std::string(dir) + "/" + name + ".in", std::string(dir) + "/" + name + ".signs", &top);
  std::printf("%s: true signs ranked %d\n%s", name.c_str(), rank, top.c_str());
}

INSTANTIATE_TEST_SUITE_P(BenchData, RankedBenchData, testing::Values("p2_g64", "p4g_g64"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

static int rank_of_true_signs(const std::string &data, const std::string &signs_file, std::string *top) {
  Layout layout(data);
  auto signs = true_signs(signs_file);
  std::vector<int> order;
  for (int u = 0; u < layout.unique(); ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return layout.record(a).F > layout.record(b).F; });
  order.resize(10);

  std::string script = "key SPACEKEY\n";
  std::string truth;
  for (int u : order) {
    script += layout.click("MIDDLEMOUSE", u);
    int s = signs.at({static_cast<int>(layout.record(u).h), static_cast<int>(layout.record(u).k)});
    truth += s > 0 ? '+' : '-';
  }
  script += "key SPACEKEY\nkey MKEY\nwait 1100\n";
  RunOptions o;
  o.args = {data};
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(find_line(r.lines, "All permutation assignments cleared."), -1) << r.out;

  std::ifstream in(r.dir + "/ranking.out_1");
  EXPECT_TRUE(in) << "no ranking file";
  std::string text;
  int lines = 0, true_rank = 0;
  *top = "true signs " + truth + "\n";
  while (std::getline(in, text)) {
    std::istringstream words(text);
    int rank;
    std::string combination;
    EXPECT_TRUE(words >> rank >> combination) << text;
    if (combination == truth) true_rank = rank;
    if (lines < 12) *top += text + "\n";
    ++lines;
  }
  EXPECT_EQ(lines, 1024);
  return true_rank;
}
