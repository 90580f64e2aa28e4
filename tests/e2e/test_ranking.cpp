// Ranked permutation runs on the bundled examples: the true signs of the ten strongest reflections
// come out among the best ten, and the ranking file lists every combination.
#include <gtest/gtest.h>
#include <algorithm>                  // for std::sort
#include <fstream>                    // for std::ifstream
#include <map>                        // for std::map
#include <sstream>                    // for std::istringstream
#include <string>                     // for std::string
#include <utility>                    // for std::pair
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, source_path
#include "test_interact_helpers.h"    // for Layout, find_line

// True signs (h k s lines) of an example, by indices.
static std::map<std::pair<int, int>, int> true_signs(const std::string &path) {
  std::map<std::pair<int, int>, int> signs;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    int h, k, s;
    if (words >> h >> k >> s) signs[{h, k}] = s;
  }
  return signs;
}

class RankedExample : public testing::TestWithParam<const char *> {};

TEST_P(RankedExample, TrueSignsOfTheTenStrongestRankAmongTheBestTen) {
  const std::string name = GetParam();
  const std::string data = source_path("examples/" + name + ".in");
  Layout layout(data);
  auto signs = true_signs(source_path("examples/" + name + ".signs"));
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
  ASSERT_FALSE(r.timed_out);
  ASSERT_NE(find_line(r.lines, "All permutation assignments cleared."), -1) << r.out;

  std::ifstream in(r.dir + "/ranking.out_1");
  ASSERT_TRUE(in) << "no ranking file";
  std::string text;
  int lines = 0, true_rank = 0;
  std::string top;
  while (std::getline(in, text)) {
    std::istringstream words(text);
    int rank;
    std::string combination;
    ASSERT_TRUE(words >> rank >> combination) << text;
    if (combination == truth) true_rank = rank;
    if (lines < 12) top += text + "\n";
    ++lines;
  }
  EXPECT_EQ(lines, 1024);
  EXPECT_GE(true_rank, 1) << "true signs " << truth << " not listed";
  EXPECT_LE(true_rank, 10) << "true signs " << truth << " ranked " << true_rank << "; best:\n" << top;
  std::printf("%s: true signs %s ranked %d\n%s", name.c_str(), truth.c_str(), true_rank, top.c_str());
}

INSTANTIATE_TEST_SUITE_P(Examples, RankedExample, testing::Values("p2", "pgg", "p6"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
