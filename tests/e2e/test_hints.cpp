// Sign hints on T (Sigma-2 pairs and Cochran's probability of the reflection under the cursor) and the
// one-by-one examination in ranked order (O).
#include <gtest/gtest.h>
#include <algorithm>                  // for std::find
#include <regex>                      // for std::regex, std::regex_match
#include <sstream>                    // for std::istringstream
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, source_path, read_file
#include "test_interact_helpers.h"    // for Layout, find_line, run_scripted, true_signs

using Lines = std::vector<std::string>;

// Every reflection of examples/p2.in but (2, 4) gets its true sign; T over (2, 4) and then over (1, 1).
static RunResult hints_run(const std::vector<std::pair<std::string, std::string>> &env, int *target, int *other) {
  const std::string data = source_path("examples/p2.in");
  Layout p2(data);
  auto signs = true_signs(source_path("examples/p2.signs"));
  *target = p2.find(2, 4);
  *other = p2.find(1, 1);
  std::string script;
  for (int u = 0; u < p2.unique(); ++u) {
    if (u == *target) continue;
    const Reflection &r = p2.record(u);
    script += p2.click(signs.at({static_cast<int>(r.h), static_cast<int>(r.k)}) > 0 ? "LEFTMOUSE" : "RIGHTMOUSE", u);
  }
  auto at = [&](int r) { return std::to_string(p2.pixel(r).first) + " " + std::to_string(p2.pixel(r).second); };
  script += "move " + at(*target) + "\nkey TKEY\nmove " + at(*other) + "\nwait 2\nkey TKEY\nmove " + at(*target) +
            "\nwait 2\n";
  RunOptions o;
  o.args = {data};
  o.script = script;
  o.env = env;
  return run_tavelin(o);
}

TEST(SignHints, TripletsOfTheReflectionUnderTheCursorSuggestItsTrueSign) {
  int target = 0, other = 0;
  RunResult r = hints_run({}, &target, &other);
  ASSERT_FALSE(r.timed_out);
  int on = find_line(r.lines, "Sign hints on: point at a reflection; T: off.");
  ASSERT_GE(on, 0) << r.out;
  ASSERT_LT(on + 1, static_cast<int>(r.lines.size()));
  EXPECT_EQ(r.lines[on + 1].rfind("Hints for    2    4, |E|=", 0), 0u) << r.lines[on + 1];
  // Pair lines "h1 k1 (s) + h2 k2 (s): gives (s) w..." whose indices add up to (2, 4), then the summary.
  const std::regex pair_line(R"(\s*(-?\d+)\s+(-?\d+) \(([+-])\) \+\s*(-?\d+)\s+(-?\d+) \(([+-])\): gives \(([+-])\) w\s*[\d.]+)");
  int i = on + 2, pairs = 0;
  std::smatch m;
  for (; i < static_cast<int>(r.lines.size()) && std::regex_match(r.lines[i], m, pair_line); ++i, ++pairs) {
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[4]), 2) << r.lines[i];
    EXPECT_EQ(std::stoi(m[2]) + std::stoi(m[5]), 4) << r.lines[i];
    EXPECT_EQ(m[7], (m[3] == m[6]) ? "+" : "-") << r.lines[i];
  }
  EXPECT_GE(pairs, 1);
  EXPECT_LE(pairs, 5);
  ASSERT_LT(i, static_cast<int>(r.lines.size()));
  EXPECT_TRUE(std::regex_match(r.lines[i], std::regex(R"(\d+ pairs, P\(\+\)=[01]\.\d\d, 20 atoms: suggests \(\+\))")))
      << r.lines[i];
  // Moving over (1, 1) shows its hints; after T the hints stop following the cursor.
  int next = find_line(r.lines, "Hints for    1    1, |E|=", i);
  for (int j = i; j < static_cast<int>(r.lines.size()) && next < 0; ++j)
    if (r.lines[j].rfind("Hints for    1    1, |E|=", 0) == 0) next = j;
  EXPECT_GE(next, 0) << r.out;
  int off = find_line(r.lines, "Sign hints off.", i);
  ASSERT_GE(off, 0);
  for (int j = off; j < static_cast<int>(r.lines.size()); ++j) EXPECT_NE(r.lines[j].rfind("Hints for", 0), 0u);
  // Nothing was signed for the user: (2, 4) kept no sign.
  EXPECT_EQ(find_line(r.lines, "   2    4  is now (+)."), -1);
}

TEST(SignHints, AtomCountFromTheEnvironmentAndABadOneNamed) {
  int target = 0, other = 0;
  RunResult r = hints_run({{"TAVELIN_ATOMS", "7"}}, &target, &other);
  bool seven = false;
  for (const std::string &l : r.lines) seven = seven || l.find(", 7 atoms: suggests") != std::string::npos;
  EXPECT_TRUE(seven) << r.out;
  r = hints_run({{"TAVELIN_ATOMS", "12x"}}, &target, &other);
  EXPECT_GE(find_line(r.lines, "TAVELIN_ATOMS must be 1..100000; 20 assumed."), 0) << r.out;
}

TEST(RankedExamination, OShowsTheCombinationsBestFirstAndWritesTheRanking) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  std::string script = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                       p2.click("MIDDLEMOUSE", c) + "key SPACEKEY\nkey OKEY\n";
  for (int k = 0; k < 8; ++k) script += "key SPACEKEY\n";
  RunResult r = run_scripted("p2_g64.in", script);
  // The combinations in the order shown, as sign strings.
  Lines shown;
  auto sign_of = [](const std::string &l) { return l.substr(l.size() - 3, 1); };
  for (size_t i = 0; i + 3 < r.lines.size(); ++i)
    if (r.lines[i] == " " && r.lines[i + 1].find("is now") != std::string::npos)
      shown.push_back(sign_of(r.lines[i + 1]) + sign_of(r.lines[i + 2]) + sign_of(r.lines[i + 3]));
  ASSERT_EQ(shown.size(), 8u) << r.out;
  // Each map's prompt is followed by its figures.
  int to_go = find_line(r.lines, "7 combinations to go ...");
  ASSERT_GE(to_go, 0);
  EXPECT_EQ(r.lines[to_go + 1].rfind("skew ", 0), 0u) << r.lines[to_go + 1];

  std::istringstream ranking(read_file(r.dir + "/ranking.out_1"));
  Lines ranked;
  std::string text;
  int last_rank = 0;
  while (std::getline(ranking, text)) {
    if (text[0] == '#') continue;  // the head
    std::istringstream words(text);
    int rank;
    std::string signs;
    ASSERT_TRUE(words >> rank >> signs) << text;
    EXPECT_GE(rank, last_rank);
    last_rank = rank;
    ranked.push_back(signs);
  }
  EXPECT_EQ(shown, ranked);
  // The best maps follow in the message area, where the true signs ranked, the file's name and the clearing. The origin shift
  // (0, 1/2) turns the signs of (2, 1) and (2, 3), the second and third places, and gives the same map:
  // each map is listed once, as the first of its two combinations in the ranking, "x2".
  Lines maps;
  for (const std::string &s : ranked) {
    std::string twin = s;
    twin[1] = twin[1] == '+' ? '-' : '+';
    twin[2] = twin[2] == '+' ? '-' : '+';
    if (std::find(maps.begin(), maps.end(), twin) == maps.end()) maps.push_back(s);
  }
  ASSERT_EQ(maps.size(), 4u);
  int best = find_line(r.lines, "Best maps (rank, signs, score, combinations) :");
  ASSERT_GE(best, 0) << r.out;
  for (int k = 0; k < 4; ++k) {
    const std::string &l = r.lines[best + 1 + k];
    EXPECT_EQ(l.substr(6, 3), maps[k]) << l;
    EXPECT_EQ(l.substr(l.size() - 4), "  x2") << l;
  }
  EXPECT_EQ(r.lines[best + 5].rfind("True signs ", 0), 0u) << "p2_g64.signs stands beside the data";
  EXPECT_EQ(r.lines[best + 6], "Ranking written to ranking.out_1.");
  EXPECT_EQ(r.lines[best + 8], " ");
  EXPECT_EQ(r.lines[best + 9], "All permutation assignments cleared.");
}
