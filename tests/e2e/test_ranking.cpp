// Ranked permutation runs of the real program on the bundled examples: the true signs of the ten and
// of the twelve strongest reflections rank first, and the ranking file lists every combination.
#include <gtest/gtest.h>
#include <algorithm>                  // for std::stable_sort
#include <cstdio>                     // for printf
#include <fstream>                    // for std::ifstream
#include <sstream>                    // for std::istringstream
#include <string>                     // for std::string
#include <utility>                    // for std::pair
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, source_path
#include "test_interact_helpers.h"    // for Layout, find_line, true_signs

// Chooses the `chosen` strongest reflections of data, runs M, and returns the rank of the true signs (0: not
// listed), with the best lines of the ranking file in top.
static int rank_of_true_signs(const std::string &data, const std::string &signs_file, int chosen, std::string *top);

class RankedExample : public testing::TestWithParam<std::pair<const char *, int>> {};

TEST_P(RankedExample, TrueSignsOfTheStrongestRankFirst) {
  const std::string name = GetParam().first;
  const int chosen = GetParam().second;
  std::string top;
  const int rank = rank_of_true_signs(source_path("examples/" + name + ".in"),
                                      source_path("examples/" + name + ".signs"), chosen, &top);
  EXPECT_EQ(rank, 1) << "true signs ranked " << rank << "; best:\n" << top;
  std::printf("%s, %d strongest: true signs ranked %d\n%s", name.c_str(), chosen, rank, top.c_str());
}

INSTANTIATE_TEST_SUITE_P(Examples, RankedExample,
                         testing::Values(std::make_pair("p2", 10), std::make_pair("p2", 12), std::make_pair("pgg", 10),
                                         std::make_pair("pgg", 12), std::make_pair("p6", 10), std::make_pair("p6", 12)),
                         [](const testing::TestParamInfo<std::pair<const char *, int>> &info) {
                           return std::string(info.param.first) + "_" + std::to_string(info.param.second);
                         });

static int rank_of_true_signs(const std::string &data, const std::string &signs_file, int chosen, std::string *top) {
  Layout layout(data);
  auto signs = true_signs(signs_file);
  std::vector<int> order;
  for (int u = 0; u < layout.unique(); ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return layout.record(a).F > layout.record(b).F; });
  order.resize(chosen);

  std::string script = "key SPACEKEY\n";
  std::string truth;
  for (int u : order) {
    script += layout.click("MIDDLEMOUSE", u);
    int s = signs.at({static_cast<int>(layout.record(u).h), static_cast<int>(layout.record(u).k)});
    truth += s > 0 ? '+' : '-';
  }
  script += "key SPACEKEY\nkey MKEY\nwait " + std::to_string((1 << chosen) + 100) + "\n";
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
  EXPECT_EQ(lines, 1 << chosen);
  return true_rank;
}
