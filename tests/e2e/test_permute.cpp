// The permutation mode driven through the real program: choosing (and what it refuses), the three ways
// through the combinations, the marks and their review, the clearing, and ESC.
#include <gtest/gtest.h>
#include <cmath>                      // for std::hypot
#include <cstdio>                     // for snprintf
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "display/gl/gl.h"            // for COLOUR_TEXT, COLOUR_PLUS, COLOUR_MINUS, COLOUR_CHOSEN
#include "support/run.h"              // for run_tavelin, read_snapshot
#include "test_interact_helpers.h"    // for Layout, after_startup, find_line, PATTERSON

using Lines = std::vector<std::string>;

// The messages as the user sees them: indices in four columns, |F| from the file in ten with two decimals.
// p4g_g64.in: (3, 1) has |F| 45.31; (-1, 3) is its copy under the fourfold axis.
static const char *const P4G_31_MINUS = "   3    1, |F|=     45.31, d=  4.4A made (-).";  // d = 14/sqrt(10)
// Chosen and listed in one form.
static const char *const P4G_13_LISTED = "  -1    3, |F|=     45.31 will be permuted.";
// p2_g64.in: (0, 2) has |F| 51.09, (2, 1) 47.85.
static const char *const P2_02_LISTED = "   0    2, |F|=     51.09 will be permuted.";
static const char *const P2_21_LISTED = "   2    1, |F|=     47.85 will be permuted.";

// "h k  is now (s)." with the indices in four columns.
static std::string now(const char *indices, char sign) { return std::string(indices) + "  is now (" + sign + ")."; }
static const char *const P4G_13 = "  -1    3";
static const char *const P2_02 = "   0    2", *const P2_21 = "   2    1", *const P2_23 = "   2    3";

static const Lines CHOICES = {"Press    M    for a non-stop run.", "Press    R    for a non-stop slower run.",
                              "Press <SPACE> for a one-by-one examination", "Press    O    for one by one, best first."};
static const Lines CLEARED = {" ", "All permutation assignments cleared.", " "};
static const char *const PERM_HELP_TOP = "* You have entered the permutation mode :       *";

// The lines without the figures of each examined map ("skew ...") and without the ranking block
// after a run (from its heading to "Ranking ... written to ..."), which test_ranking checks.
static Lines without_figures(const Lines &lines) {
  Lines out;
  bool in_ranking = false;
  for (const std::string &l : lines) {
    if (l.rfind("Best maps (rank, signs, score, combinations)", 0) == 0) in_ranking = true;
    if (!in_ranking && l.rfind("skew ", 0) != 0) out.push_back(l);
    if (l.rfind("Ranking ", 0) == 0 && l.find(" written to ranking.out_") != std::string::npos) in_ranking = false;
  }
  return out;
}

static Lines cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Whether a click at the centre of record r's circle reaches r: no earlier record lies within the click
// radius (the program takes the first record in reach).
static bool reaches(const Layout &l, int r) {
  const auto c = l.pixel(r);
  for (int j = 0; j < r; ++j) {
    const auto q = l.pixel(j);
    if (std::hypot(q.first - c.first, q.second - c.second) <= l.circle_scale() + 1) return false;
  }
  return true;
}

// "h k" as the program writes indices, four columns each.
static std::string indices(const Layout &l, int r) {
  char text[16];
  std::snprintf(text, sizeof text, "% 4d % 4d", static_cast<int>(l.record(r).h), static_cast<int>(l.record(r).k));
  return text;
}

TEST(PermuteRun, ChoosingRefusesCopiesAndTheThirteenthAndListsTheChosen) {
  Layout p4g("p4g_g64.in");
  const int v = p4g.find(3, 1), v_copy = p4g.find(-1, 3), v_mate = p4g.find(-3, -1);
  ASSERT_GE(v, 0);
  ASSERT_GE(v_copy, 0);
  ASSERT_GE(v_mate, 0);
  ASSERT_TRUE(reaches(p4g, v_copy) && reaches(p4g, v_mate));
  // Twelve more reflections as read whose circles a click reaches: eleven chosen, the last refused.
  std::vector<int> others;
  for (int r = 0; r < p4g.unique() && others.size() < 12; ++r)
    if (r != v && reaches(p4g, r)) others.push_back(r);
  ASSERT_EQ(others.size(), 12u);
  const int x = others.back(), w = others.front();
  std::string script = "key SPACEKEY\nkey SPACEKEY\n"  // open and close at once
                       "key SPACEKEY\n" +
                       p4g.click("RIGHTMOUSE", v) + p4g.click("MIDDLEMOUSE", v_copy) +  // its sign taken
                       p4g.click("MIDDLEMOUSE", v) + p4g.click("MIDDLEMOUSE", v_mate) +  // copies of it: refused
                       p4g.click("MIDDLEMOUSE", v_copy);                                // itself again
  for (int i = 0; i < 11; ++i) script += p4g.click("MIDDLEMOUSE", others[i]);
  script += p4g.click("LEFTMOUSE", x) + p4g.click("MIDDLEMOUSE", x) +  // the thirteenth
            "snapshot refused.png\nkey SPACEKEY\nkey SPACEKEY\n" +  // one-by-one
            "snapshot first.png\nkey ESCKEY\n";
  RunResult r = run_scripted("p4g_g64.in", script);
  Lines got = without_figures(after_startup(r));

  // Open and close at once.
  ASSERT_GE(got.size(), 24u);
  EXPECT_EQ(got[1], PERM_HELP_TOP);
  // The page's 21 lines, closed by the SPACE that ends the choosing.
  EXPECT_EQ(got[20], "ESC or any key closes this page");
  EXPECT_EQ(Lines(got.begin() + 21, got.begin() + 23),
            (Lines{"Finished collecting reflections : ", "Permuting one (or none) reflections ?"}));
  // The second opening shows the page again; then the choices.
  int second = find_line(got, PERM_HELP_TOP, 23);
  ASSERT_EQ(second, 24);
  Lines rest(got.begin() + second + 20, got.end());
  // The map is drawn again only where a sign was taken away: the Patterson line once for (3, 1).
  Lines expected = {P4G_31_MINUS, P4G_13_LISTED, PATTERSON, "   3    1 is a copy of  -1    3, chosen already.",
                    "  -3   -1 is a copy of  -1    3, chosen already.", "  -1    3 is chosen already."};
  std::vector<std::string> listed(11);
  for (int i = 0; i < 11; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, |F|=% 10.2f will be permuted.", indices(p4g, others[i]).c_str(),
                  p4g.record(others[i]).F);
    listed[i] = text;
    expected.push_back(listed[i]);
  }
  expected.push_back(p4g.click_message(x, "(+)"));
  // Refused, yet the sign is taken away: no sign is left, so the map is a Patterson map.
  expected.push_back("Reached maximum number of permuted reflections.");
  expected.push_back(PATTERSON);
  expected.push_back("Finished collecting reflections : ");
  // A copy is listed with its own indices; a reflection that had the sign - with its positive |F|.
  expected.push_back(P4G_13_LISTED);
  expected.insert(expected.end(), listed.begin(), listed.end());
  expected.push_back(" 12 reflections, giving 4096 combinations.");
  expected.push_back("Good luck.");
  expected.insert(expected.end(), CHOICES.begin(), CHOICES.end());
  // The first combination: every chosen place (+), then the prompt; ESC leaves at once.
  expected.push_back(" ");
  expected.push_back(now(P4G_13, '+'));
  for (int i = 0; i < 11; ++i) expected.push_back(now(indices(p4g, others[i]).c_str(), '+'));
  expected.push_back("Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12");
  expected.push_back("4095 combinations to go ...");
  expected.push_back("Exit permutation mode.");
  expect_lines(rest, expected);

  // ESC kept the signs of the combination on the screen.
  Snapshot refused = read_snapshot(r.dir + "/refused.png"), first = read_snapshot(r.dir + "/first.png");
  ASSERT_GT(first.width, 0);
  auto px = p4g.pixel(x), pw = p4g.pixel(w);
  EXPECT_EQ(refused.at(px.first, px.second), COLOUR_TEXT);
  EXPECT_EQ(first.at(pw.first, pw.second), COLOUR_PLUS);
}

TEST(PermuteRun, OneByOneMarksReviewClearingAndStoredCombination) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  std::string script = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                       "key SPACEKEY\n"
                       "key SPACEKEY\n"        // one-by-one
                       "key GKEY\n"            // k = 0 good
                       "key F3KEY\n"           // k = 1 stored, no mark
                       "hold GKEY 2000\n"      // k = 2 good; held on, it marks nothing more
                       "key BKEY\n"            // k = 3 bad
                       "wait 2\n"
                       "press SPACEKEY\n"  // the BADies, SPACE held on: must not open a new choice
                       "wait 3\n"
                       "release SPACEKEY\n"
                       "wait 1\n"
                       "snapshot cleared.png\n"
                       "key F3KEY\n"
                       "snapshot restored.png\n";
  RunResult r = run_scripted("p2_g64.in", script);
  Lines got = without_figures(after_startup(r));
  int start = find_line(got, "Finished collecting reflections : ");
  ASSERT_GE(start, 0) << r.out;
  Lines prompt = {"Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12"};
  auto combination = [&](char sa, char sb, int to_go) {
    return cat({{" ", now(P2_02, sa), now(P2_21, sb)}, prompt,
                {std::to_string(to_go) + " combinations to go ..."}});
  };
  Lines expected = cat({{"Finished collecting reflections : ", P2_02_LISTED, P2_21_LISTED,
                         " 2 reflections, giving 4 combinations."},
                        CHOICES, combination('+', '+', 3), combination('-', '+', 2),
                        {"Combination stored in F3 key."}, combination('+', '-', 1), combination('-', '-', 0),
                        {"Marked GOOD : ", "++", "+-", "Press <SPACE> to see BADies : ", "--", PATTERSON},
                        CLEARED, {"Restoring combination from F3 key."}});
  expect_lines(Lines(got.begin() + start, got.end()), expected);

  // The clearing took the chosen signs away; F3 brings back combination 1: a (-), b (+).
  Snapshot cleared = read_snapshot(r.dir + "/cleared.png"), restored = read_snapshot(r.dir + "/restored.png");
  ASSERT_GT(restored.width, 0);
  auto pa = p2.pixel(a), pb = p2.pixel(b);
  EXPECT_EQ(cleared.at(pa.first, pa.second), COLOUR_TEXT);
  EXPECT_EQ(cleared.at(pb.first, pb.second), COLOUR_TEXT);
  EXPECT_EQ(restored.at(pa.first, pa.second), COLOUR_MINUS);
  EXPECT_EQ(restored.at(pb.first, pb.second), COLOUR_PLUS);
}

TEST(PermuteRun, NonStopRunsClearOrStopAtEsc) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  std::string choose = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                       p2.click("MIDDLEMOUSE", c) + "key SPACEKEY\n";
  // The slower run to its end, then a fast one left with ESC between maps.
  std::string script = choose + "key RKEY\nwait 20\n" + choose + "key MKEY\nwait 2\nkey ESCKEY\n" +
                       "snapshot escaped.png\n";
  RunResult r = run_scripted("p2_g64.in", script);
  Lines got = without_figures(after_startup(r));
  int first = find_line(got, " 3 reflections, giving 8 combinations.");
  ASSERT_GE(first, 0) << r.out;
  Lines expected = CHOICES;
  for (int k = 0; k < 8; ++k) {
    expected.push_back(" ");
    expected.push_back(now(P2_02, k & 1 ? '-' : '+'));
    expected.push_back(now(P2_21, k & 2 ? '-' : '+'));
    expected.push_back(now(P2_23, k & 4 ? '-' : '+'));
  }
  expected.push_back(PATTERSON);  // no sign left after the clearing
  expected.insert(expected.end(), CLEARED.begin(), CLEARED.end());
  Lines run1(got.begin() + first + 1, got.begin() + std::min<size_t>(got.size(), first + 1 + expected.size()));
  expect_lines(run1, expected);

  int second = find_line(got, " 3 reflections, giving 8 combinations.", first + 1);
  ASSERT_GE(second, 0);
  Lines run2(got.begin() + second + 1 + CHOICES.size(), got.end());
  ASSERT_FALSE(run2.empty());
  EXPECT_EQ(run2.back(), "Exit permutation mode.");
  // ESC came between maps: whole combinations only, no clearing.
  EXPECT_EQ((run2.size() - 1) % 4, 0u) << r.out;
  EXPECT_GE(run2.size(), 5u);
  EXPECT_EQ(count_lines(got, "All permutation assignments cleared."), 1);
  Snapshot escaped = read_snapshot(r.dir + "/escaped.png");
  ASSERT_GT(escaped.width, 0);
  auto pc = p2.pixel(c);
  EXPECT_EQ(escaped.at(pc.first, pc.second), COLOUR_PLUS);  // c is (+) in the first four combinations
}

// ESC at the prompt of a run and at the BADies prompt leaves the prompt, not the program: no run, or no list
// of the bad ones (the run still ends with its clearing); a click afterwards signs as ever.
TEST(PermuteRun, EscLeavesThePromptsAndTheProgramGoesOn) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  const std::string choose = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) + "key SPACEKEY\n";
  const std::string after = p2.click("LEFTMOUSE", c);
  // (2, 3): |F| 35.85 in tests/data/p2_g64.in; 1/d^2 = (0.04 + 0.0576 + 0.024847) / 0.9330127, d = 2.8 (a = 10, b = 12.5, gamma 105).
  const char *const signed_c = "   2    3, |F|=     35.85, d=  2.8A made (+).";
  Lines prompt = {"Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12"};
  auto combination = [&](char sa, char sb, int to_go) {
    return cat({{" ", now(P2_02, sa), now(P2_21, sb)}, prompt, {std::to_string(to_go) + " combinations to go ..."}});
  };
  const struct {
    const char *label;
    std::string script;
    Lines expected;  // from the line after the choices
  } cases[] = {
      {"run prompt", choose + "key ESCKEY\n" + after, {"Exit permutation mode.", signed_c}},
      {"BADies prompt", choose + "key SPACEKEY\nkey BKEY\nkey BKEY\nkey BKEY\nkey BKEY\nwait 2\nkey ESCKEY\n" + after,
       cat({combination('+', '+', 3), combination('-', '+', 2), combination('+', '-', 1), combination('-', '-', 0),
            {"Press <SPACE> to see BADies : ", PATTERSON}, CLEARED, {signed_c}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    RunResult r = run_scripted("p2_g64.in", c.script);
    Lines got = without_figures(after_startup(r));
    const int choices = find_line(got, CHOICES.back());
    ASSERT_GE(choices, 0) << r.out;
    expect_lines(Lines(got.begin() + choices + 1, got.end()), c.expected);
  }
}

// The chosen reflections are ringed (and numbered) in their own colour while they are chosen and during
// the run; the rings go when the run ends, when ESC leaves it at its prompt, and when a choice of one
// ends without a run.
TEST(PermuteRun, ChosenReflectionsAreRingedUntilTheRunEnds) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string choose_ab = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b);
  const std::string script = choose_ab + "snapshot chosen.png\nkey SPACEKEY\nkey MKEY\nwait 10\nsnapshot ended.png\n" +
                             choose_ab + "key SPACEKEY\nkey ESCKEY\nwait 1\nsnapshot escaped.png\n" + "key SPACEKEY\n" +
                             p2.click("MIDDLEMOUSE", a) + "key SPACEKEY\nwait 2\nsnapshot one.png\n";
  RunResult r = run_scripted("p2_g64.in", script);
  const Snapshot chosen = read_snapshot(r.dir + "/chosen.png");
  ASSERT_GT(chosen.width, 0) << r.out;
  // Around each chosen circle (radius at most the circle scale), its ring 3 pixels out and its number.
  const int reach = static_cast<int>(p2.circle_scale()) + 3 + 20;
  for (int c : {a, b}) {
    const auto p = p2.pixel(c);
    EXPECT_GT(chosen.count(COLOUR_CHOSEN, p.first - reach, p.second - reach, p.first + reach, p.second + reach), 8) << c;
  }
  for (const char *name : {"ended.png", "escaped.png", "one.png"}) {
    const Snapshot s = read_snapshot(r.dir + "/" + name);
    ASSERT_GT(s.width, 0) << name;
    EXPECT_EQ(s.count(COLOUR_CHOSEN, 0, 0, s.width - 1, s.height - 1), 0) << name;
  }
}

// In an examination the keys that look at the map act on the combination shown and the prompt waits on:
// D shades it, A marks its peaks, K counts its signs against p2_g64.signs, W writes the window.
TEST(PermuteRun, MapKeysActOnTheCombinationExamined) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string script = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                             "key SPACEKEY\nkey SPACEKEY\nkey DKEY\nkey AKEY\nkey KKEY\nkey WKEY\nkey SPACEKEY\n";
  RunResult r = run_scripted("p2_g64.in", script);
  const int first = find_line(r.lines, "3 combinations to go ...");
  const int second = find_line(r.lines, "2 combinations to go ...");
  ASSERT_GE(first, 0) << r.out;
  ASSERT_GT(second, first) << r.out;
  const int shaded = find_line(r.lines, "Shading on: teal below zero, orange above.", first);
  const int written = find_line(r.lines, "Wrote window_1.png.", first);
  int agree = -1;
  for (int i = first; i < second && agree < 0; ++i)
    if (r.lines[i].find(" of 2 signs agree") != std::string::npos) agree = i;
  // Each in its order, before the next combination's map; the peaks listed between D and K.
  EXPECT_GT(shaded, first) << r.out;
  EXPECT_GT(agree, shaded + 1) << r.out;
  EXPECT_GT(written, agree) << r.out;
  EXPECT_LT(written, second) << r.out;
  EXPECT_EQ(read_snapshot(r.dir + "/window_1.png").width, 1280);
}
