// Ranked permutation runs of the real program on the bundled examples: the true signs of the ten and
// of the twelve strongest reflections rank first, and the ranking file lists every combination; its
// head, and what a run left with ESC or one whose maps have no figures writes.
#include <gtest/gtest.h>
#include <algorithm>                  // for std::stable_sort, std::sort
#include <cstdio>                     // for printf
#include <fstream>                    // for std::ifstream
#include <sstream>                    // for std::istringstream
#include <string>                     // for std::string
#include <utility>                    // for std::pair
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, source_path, data_path, read_file, split_lines
#include "test_interact_helpers.h"    // for Layout, find_line, true_signs, run_scripted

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
    if (text[0] == '#') continue;  // the head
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

// Runs the script before, chooses (0, 2), (2, 1) and (2, 3) of p2_g64.in, then runs the rest.
static RunResult three_chosen(const std::string &before, const std::string &rest) {
  Layout p2("p2_g64.in");
  std::string script = before + "key SPACEKEY\n";
  for (auto hk : {std::make_pair(0, 2), std::make_pair(2, 1), std::make_pair(2, 3)})
    script += p2.click("MIDDLEMOUSE", p2.find(hk.first, hk.second));
  return run_scripted("p2_g64.in", script + "key SPACEKEY\n" + rest);
}

// The lines of a ranking file that are not its head.
static std::vector<std::string> ranking_lines(const std::string &text) {
  std::vector<std::string> lines;
  for (const std::string &l : split_lines(text))
    if (l[0] != '#') lines.push_back(l);
  return lines;
}

TEST(RankedRun, EscOutOfTheExaminationWritesTheWholeRankingWithItsHead) {
  // Two maps examined best first, then ESC: every map was computed before the first was shown.
  RunResult r = three_chosen("", "key OKEY\nkey SPACEKEY\nkey ESCKEY\n");
  const int exit = find_line(r.lines, "Exit permutation mode.");
  ASSERT_GE(exit, 0) << r.out;
  EXPECT_EQ(r.lines[exit + 1], "Best maps (rank, signs, score, combinations) :");
  EXPECT_EQ(find_line(r.lines, "Ranking written to ranking.out_1.", exit), exit + 7) << r.out;
  EXPECT_EQ(find_line(r.lines, "All permutation assignments cleared."), -1) << "ESC keeps the signs";

  const std::vector<std::string> lines = split_lines(read_file(r.dir + "/ranking.out_1"));
  ASSERT_EQ(lines.size(), 9u + 8u);
  EXPECT_EQ(lines[0], "# Ranking of the 8 sign combinations of " + data_path("p2_g64.in"));
  EXPECT_EQ(lines[1].rfind("# written 20", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "# place     h     k       |F|     |E|");
  // The chosen reflections in their places, |F| as in p2_g64.in, |E| a positive number.
  const char *const chosen[] = {"#     1     0     2     51.09", "#     2     2     1     47.85",
                                "#     3     2     3     35.85"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[3 + i].substr(0, 29), chosen[i]) << lines[3 + i];
    EXPECT_GT(std::stod(lines[3 + i].substr(29)), 0.0) << lines[3 + i];
  }
  EXPECT_EQ(lines[6].rfind("# true signs (" + data_path("p2_g64.signs") + ") ", 0), 0u) << lines[6];
  EXPECT_EQ(lines[7], "#");
  EXPECT_EQ(lines[8], "# rank  signs     score      skew  kurtosis       neg       min        S2       ext          set     flips  mark");
  // The two maps shown are the first two of the ranking.
  std::vector<std::string> shown;
  for (size_t i = 0; i + 3 < r.lines.size(); ++i)
    if (r.lines[i] == " " && r.lines[i + 1].find("is now") != std::string::npos) {
      std::string s;
      for (int j = 1; j <= 3; ++j) s += r.lines[i + j][r.lines[i + j].size() - 3];
      shown.push_back(s);
    }
  ASSERT_EQ(shown.size(), 2u) << r.out;
  const std::vector<std::string> ranked = ranking_lines(read_file(r.dir + "/ranking.out_1"));
  ASSERT_EQ(ranked.size(), 8u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ranked[i].substr(8, 3), shown[i]) << ranked[i];
}

// The figures leave F(000) out: F(000) held down on the lattice origin (at 1280/5.6, 1280/5.6 + 100) for
// 7 s, about 67 steps of -5.109 (a tenth of max|F| 51.09), far below -2 (51.09 + 47.85 + 35.85) = -269.6
// where no map of the three chosen reflections has a positive point, ranks every map as F(000) 0 does.
TEST(RankedRun, FiguresDoNotMoveWithF000) {
  const RunResult plain = three_chosen("", "key MKEY\nwait 100\n");
  const RunResult lowered = three_chosen("move 228 328\nhold RIGHTMOUSE 7000\n", "key MKEY\nwait 100\n");
  const std::vector<std::string> ranked = ranking_lines(read_file(lowered.dir + "/ranking.out_1"));
  ASSERT_EQ(ranked.size(), 8u) << lowered.out;
  EXPECT_EQ(ranked, ranking_lines(read_file(plain.dir + "/ranking.out_1")));
  for (const std::string &l : ranked) EXPECT_EQ(l.find(" - "), std::string::npos) << l;
}

// A map with nothing in it but F(000) has no figures: each is a dash. Here the two chosen reflections have
// |F| 0, so every combination's map is F(000) alone.
TEST(RankedRun, MapsWithoutFiguresShowADash) {
  const std::string dir = make_temp_dir("dashes");
  write_file(dir + "/zero.in", "CELL 10 12.5 105\nSYMM 2\n0 2 0 1\n2 1 0 1\n2 3 35.85 1\n1 1 20 1\n3 -3 30 1\n");
  const Layout zero(dir + "/zero.in");
  std::string script = "key SPACEKEY\n" + zero.click("MIDDLEMOUSE", zero.find(0, 2)) +
                       zero.click("MIDDLEMOUSE", zero.find(2, 1)) + "key SPACEKEY\nkey MKEY\nwait 100\n";
  RunOptions o;
  o.dir = dir;
  o.args = {"zero.in"};
  o.script = script;
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1) << r.out;
  const std::vector<std::string> ranked = ranking_lines(read_file(dir + "/ranking.out_1"));
  ASSERT_EQ(ranked.size(), 4u) << r.out;
  for (const std::string &l : ranked) {
    std::istringstream words(l);
    std::string rank, signs, figure;
    words >> rank >> signs;
    int dashes = 0;
    while (words >> figure) dashes += figure == "-";
    EXPECT_GE(dashes, 6) << l;  // the six figures of the map
  }
}

// Where the true signs ranked: of the combinations that are the true signs at an origin p2 allows, the best
// ranked; with (3, -3) signed beforehand, only the origins that keep its sign count. The true signs of
// (0, 2), (2, 1), (2, 3) from p2_g64.signs at the origin shifted by (tx/2, ty/2) change with odd tx h + ty k.
TEST(RankedRun, TheTrueSignsRankAmongTheirOriginTwins) {
  Layout p2("p2_g64.in");
  const auto truth = true_signs(data_path("p2_g64.signs"));
  const int chosen[3][2] = {{0, 2}, {2, 1}, {2, 3}};
  const int shifts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  auto combination = [&](const int *t) {
    std::string s;
    for (const auto &hk : chosen)
      s += truth.at({hk[0], hk[1]}) * ((t[0] * hk[0] + t[1] * hk[1]) % 2 != 0 ? -1 : 1) > 0 ? '+' : '-';
    return s;
  };
  // (3, -3) at the origin (1/2, 0): its sign turned, as (0, 1/2) turns it too; (0, 0) and (1/2, 1/2) do not.
  const int fixed = truth.at({3, -3}) * -1;
  const std::string before = p2.click(fixed > 0 ? "LEFTMOUSE" : "RIGHTMOUSE", p2.find(3, -3));
  const struct {
    std::string before;
    std::vector<int> origins;  // of shifts
  } cases[] = {{"", {0, 1, 2, 3}}, {before, {1, 2}}};
  for (const auto &c : cases) {
    RunResult r = three_chosen(c.before, "key MKEY\nwait 100\n");
    const std::vector<std::string> ranked = ranking_lines(read_file(r.dir + "/ranking.out_1"));
    std::string best;
    int best_rank = 0;
    for (int o : c.origins) {
      const std::string s = combination(shifts[o]);
      for (const std::string &l : ranked)
        if (l.substr(8, 3) == s && (best_rank == 0 || std::stoi(l) < best_rank)) {
          best_rank = std::stoi(l);
          best = s;
        }
    }
    ASSERT_GT(best_rank, 0) << r.out;
    const std::string said = "True signs " + best + " rank " + std::to_string(best_rank);
    EXPECT_GE(find_line(r.lines, said), 0) << said << "\n" << r.out;
    const std::vector<std::string> head = split_lines(read_file(r.dir + "/ranking.out_1"));
    EXPECT_EQ(head[6], "# true signs (" + data_path("p2_g64.signs") + ") " + best + " rank " + std::to_string(best_rank));
  }
}

// One line of a ranking file: its words, and the figures between the signs and the mark.
struct RankedLine {
  int rank = 0;
  std::string signs, score, figures, mark;
};

static RankedLine parse_ranked(const std::string &l) {
  std::istringstream words(l);
  RankedLine r;
  words >> r.rank >> r.signs >> r.score;
  std::string w;
  std::vector<std::string> rest;
  while (words >> w) rest.push_back(w);
  if (!rest.empty()) {
    r.mark = rest.back();
    rest.pop_back();
  }
  for (const std::string &f : rest) r.figures += f + " ";
  return r;
}

static double score_value(const std::string &s) { return s == "-" ? -1e300 : std::stod(s); }

// A run of 4096 combinations examined best first: ten maps, the first marked good, the second bad, then
// ESC. The ranking file, the best maps in the message area and the examination agree line for line: the
// file is sorted by score, ranks follow it, the four origin twins of each map (p2 allows the shifts
// (1/2, 0), (0, 1/2), (1/2, 1/2), which turn the signs of the reflections with odd h, odd k, odd h + k)
// stand together with one score and the same figures, the best maps are the first line of each of the first
// ten maps, and the maps examined are the file's first ten lines with their rank and score.
TEST(RankedRun, FileBestMapsAndExaminationAgreeLineForLine) {
  const std::string data = source_path("examples/p2.in");
  Layout layout(data);
  std::vector<int> order;
  for (int u = 0; u < layout.unique(); ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return layout.record(a).F > layout.record(b).F; });
  order.resize(12);
  std::string script = "key SPACEKEY\n";
  for (int u : order) script += layout.click("MIDDLEMOUSE", u);
  script += "key SPACEKEY\nkey OKEY\nkey GKEY\nkey BKEY\n";
  for (int i = 0; i < 7; ++i) script += "key SPACEKEY\n";
  script += "key ESCKEY\n";
  RunOptions o;
  o.args = {data};
  o.script = script;
  o.check_leaks = true;
  RunResult r = run_tavelin(o);
  ASSERT_FALSE(r.timed_out);

  std::vector<RankedLine> file;
  for (const std::string &l : ranking_lines(read_file(r.dir + "/ranking.out_1"))) file.push_back(parse_ranked(l));
  ASSERT_EQ(file.size(), 4096u) << r.out;

  // The twins of a sign string: the places turned by each half-cell shift.
  auto twins = [&](const std::string &signs) {
    std::vector<std::string> all;
    for (const auto &t : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(1, 1)}) {
      std::string s = signs;
      for (int i = 0; i < 12; ++i) {
        const int h = static_cast<int>(layout.record(order[i]).h), k = static_cast<int>(layout.record(order[i]).k);
        if ((t.first * h + t.second * k) % 2 != 0) s[i] = s[i] == '+' ? '-' : '+';
      }
      all.push_back(s);
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  std::vector<size_t> class_first;  // the file's line where each map's lines begin
  for (size_t i = 0; i < file.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(score_value(file[i - 1].score), score_value(file[i].score)) << "line " << i + 1;
      EXPECT_EQ(file[i].rank, file[i].score == file[i - 1].score ? file[i - 1].rank : static_cast<int>(i) + 1)
          << "line " << i + 1;
    } else {
      EXPECT_EQ(file[i].rank, 1);
    }
    if (i % 4 != 0) continue;
    class_first.push_back(i);
    const std::vector<std::string> map = twins(file[i].signs);
    std::vector<std::string> listed;
    for (size_t j = i; j < i + 4; ++j) {
      listed.push_back(file[j].signs);
      EXPECT_EQ(file[j].score, file[i].score) << "line " << j + 1;
      EXPECT_EQ(file[j].figures, file[i].figures) << "line " << j + 1;
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, map) << "lines " << i + 1 << " to " << i + 4 << " are not one map's four twins";
  }

  const int best = find_line(r.lines, "Best maps (rank, signs, score, combinations) :");
  ASSERT_GE(best, 0) << r.out;
  for (int m = 0; m < 10; ++m) {
    std::istringstream words(r.lines[best + 1 + m]);
    int rank;
    std::string signs, score, count;
    words >> rank >> signs >> score >> count;
    const RankedLine &f = file[class_first[m]];
    EXPECT_EQ(rank, f.rank) << r.lines[best + 1 + m];
    EXPECT_EQ(signs, f.signs) << r.lines[best + 1 + m];
    EXPECT_EQ(score, f.score) << r.lines[best + 1 + m];
    EXPECT_EQ(count, "x4") << r.lines[best + 1 + m];
  }

  // The maps examined: the signs given ("is now"), then "rank R  score S  x4".
  std::vector<std::string> shown, said;
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i] == " " && i + 12 < r.lines.size() && r.lines[i + 1].find("is now") != std::string::npos) {
      std::string s;
      for (int j = 1; j <= 12; ++j) s += r.lines[i + j][r.lines[i + j].size() - 3];
      shown.push_back(s);
    }
    if (r.lines[i].rfind("rank ", 0) == 0) said.push_back(r.lines[i]);
  }
  ASSERT_EQ(shown.size(), 10u) << r.out;
  ASSERT_EQ(said.size(), 10u) << r.out;
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(shown[i], file[i].signs) << "map " << i + 1;
    EXPECT_EQ(said[i], "rank " + std::to_string(file[i].rank) + "  score " + file[i].score + "  x4") << "map " << i + 1;
    EXPECT_EQ(file[i].mark, i == 0 ? "G" : i == 1 ? "B" : "-") << "line " << i + 1;
  }
  EXPECT_EQ(file[10].mark, "-");
}

// ESC out of an examination in combination order ranks the maps seen and says so; the marks go with them.
TEST(RankedRun, EscOutOfAnExaminationInOrderWritesTheMapsSeen) {
  RunResult r = three_chosen("", "key SPACEKEY\nkey GKEY\nkey SPACEKEY\nkey BKEY\nkey ESCKEY\n");
  EXPECT_GE(find_line(r.lines, "Ranking of the 4 maps seen written to ranking.out_1."), 0) << r.out;
  const std::vector<std::string> lines = split_lines(read_file(r.dir + "/ranking.out_1"));
  ASSERT_EQ(lines.size(), 9u + 4u) << r.out;
  EXPECT_EQ(lines[0], "# Ranking of the 4 maps seen of the 8 sign combinations of " + data_path("p2_g64.in"));
  // Combinations 0 to 3 seen (+++, -++, +-+, --+ in the order chosen): 0 marked good, 2 bad.
  std::vector<std::pair<std::string, std::string>> marks;
  for (const std::string &l : ranking_lines(read_file(r.dir + "/ranking.out_1"))) {
    const RankedLine f = parse_ranked(l);
    marks.push_back({f.signs, f.mark});
  }
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<std::pair<std::string, std::string>>{
                       {"+++", "G"}, {"+-+", "B"}, {"-++", "-"}, {"--+", "-"}}));
}
