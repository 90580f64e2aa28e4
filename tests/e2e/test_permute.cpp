// The permutation mode driven through the real program: choosing, the three ways through the
// combinations, the marks and their review, the clearing, and ESC.
#include <gtest/gtest.h>
#include <cstdio>                     // for snprintf
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, read_snapshot
#include "test_interact_helpers.h"    // for Layout, after_startup, find_line, PATTERSON

using Lines = std::vector<std::string>;

static std::string chosen(const Reflection &r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "% 4d % 4d made (?) and will be permuted.", static_cast<int>(r.h),
                static_cast<int>(r.k));
  return buf;
}

static std::string listed(const Reflection &r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "% 4d % 4d, |F|=% 10.2f will be permuted.", static_cast<int>(r.h),
                static_cast<int>(r.k), r.F < 0 ? -r.F : r.F);
  return buf;
}

static std::string now(const Reflection &r, char sign) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "% 4d % 4d  is now (%c).", static_cast<int>(r.h), static_cast<int>(r.k), sign);
  return buf;
}

static const Lines CHOICES = {"Press    M    for a non-stop run.", "Press    R    for a non-stop slower run.",
                              "Press <SPACE> for a one-by-one examination"};
static const Lines CLEARED = {" ", "All permutation assignments cleared.", " "};
static const char *const PERM_HELP_TOP = "* You have entered the permutation mode :       *";

static Lines cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PermuteRun, ChoosingListsCopiesAndRefusesTheThirteenth) {
  Layout p4g("p4g_g64.in");
  int n = p4g.unique();
  int v = p4g.find(3, 1), w = p4g.find(6, 2);
  int v_copy = 1 * n + v;  // (-1, 3)
  std::string script = "key SPACEKEY\nkey SPACEKEY\n"  // open and close at once
                       "key SPACEKEY\n" +
                       p4g.click("RIGHTMOUSE", v) + p4g.click("MIDDLEMOUSE", v_copy);
  for (int i = 0; i < 11; ++i) script += p4g.click("MIDDLEMOUSE", w);
  script += p4g.click("LEFTMOUSE", w) + p4g.click("MIDDLEMOUSE", w) +  // the thirteenth
            "snapshot refused.png\nkey SPACEKEY\nkey SPACEKEY\n" +  // one-by-one
            "snapshot first.png\nkey ESCKEY\n";
  RunResult r = run_scripted("p4g_g64.in", script);
  Lines got = after_startup(r);

  // Open and close at once.
  ASSERT_GE(got.size(), 23u);
  EXPECT_EQ(got[1], PERM_HELP_TOP);
  EXPECT_EQ(Lines(got.begin() + 20, got.begin() + 22),
            (Lines{"Finished collecting reflections : ", "Permuting one (or none) reflections ?"}));
  // The second opening shows the page again; then the choices.
  int second = find_line(got, PERM_HELP_TOP, 22);
  ASSERT_EQ(second, 23);
  Lines rest(got.begin() + second + 19, got.end());
  Lines expected = {p4g.click_message(v, "(-)"), chosen(p4g.record(v_copy)), PATTERSON};
  for (int i = 0; i < 11; ++i) {
    expected.push_back(chosen(p4g.record(w)));
    expected.push_back(PATTERSON);
  }
  expected.push_back(p4g.click_message(w, "(+)"));
  // Refused, yet the sign is taken away: no sign is left, so the map is a Patterson map.
  expected.push_back("Reached maximum number of permuted reflections.");
  expected.push_back(PATTERSON);
  expected.push_back("Finished collecting reflections : ");
  // A copy is listed with its own indices; a reflection that had the sign - with its positive |F|.
  Reflection v_listed = p4g.record(v_copy);
  v_listed.F = -v_listed.F;
  expected.push_back(listed(v_listed));
  for (int i = 0; i < 11; ++i) expected.push_back(listed(p4g.record(w)));
  expected.push_back(" 12 reflections, giving 4096 combinations.");
  expected.push_back("Good luck.");
  expected.insert(expected.end(), CHOICES.begin(), CHOICES.end());
  // The first combination: every chosen place (+), then the prompt; ESC leaves at once.
  expected.push_back(" ");
  expected.push_back(now(p4g.record(v_copy), '+'));
  for (int i = 0; i < 11; ++i) expected.push_back(now(p4g.record(w), '+'));
  expected.push_back("Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12");
  expected.push_back("4095 combinations to go ...");
  expected.push_back("Exit permutation mode.");
  expect_lines(rest, expected);

  // ESC kept the signs of the combination on the screen.
  Snapshot refused = read_snapshot(r.dir + "/refused.png"), first = read_snapshot(r.dir + "/first.png");
  ASSERT_GT(first.width, 0);
  auto pw = p4g.pixel(w);
  EXPECT_EQ(refused.at(pw.first, pw.second), 173);
  EXPECT_EQ(first.at(pw.first, pw.second), 90);
}

TEST(PermuteRun, OneByOneMarksReviewClearingAndStoredCombination) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1);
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
  Lines got = after_startup(r);
  int start = find_line(got, "Finished collecting reflections : ");
  ASSERT_GE(start, 0) << r.out;
  Lines prompt = {"Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12"};
  auto combination = [&](char sa, char sb, int to_go) {
    return cat({{" ", now(p2.record(a), sa), now(p2.record(b), sb)}, prompt,
                {std::to_string(to_go) + " combinations to go ..."}});
  };
  Lines expected = cat({{"Finished collecting reflections : ", listed(p2.record(a)), listed(p2.record(b)),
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
  EXPECT_EQ(cleared.at(pa.first, pa.second), 173);
  EXPECT_EQ(cleared.at(pb.first, pb.second), 173);
  EXPECT_EQ(restored.at(pa.first, pa.second), 227);
  EXPECT_EQ(restored.at(pb.first, pb.second), 90);
}

TEST(PermuteRun, NonStopRunsClearOrStopAtEsc) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  std::string choose = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                       p2.click("MIDDLEMOUSE", c) + "key SPACEKEY\n";
  // The slower run to its end, then a fast one left with ESC between maps.
  std::string script = choose + "key RKEY\nwait 20\n" + choose + "key MKEY\nwait 2\nkey ESCKEY\n" +
                       "snapshot escaped.png\n";
  RunResult r = run_scripted("p2_g64.in", script);
  Lines got = after_startup(r);
  int first = find_line(got, " 3 reflections, giving 8 combinations.");
  ASSERT_GE(first, 0) << r.out;
  Lines expected = CHOICES;
  for (int k = 0; k < 8; ++k) {
    expected.push_back(" ");
    expected.push_back(now(p2.record(a), k & 1 ? '-' : '+'));
    expected.push_back(now(p2.record(b), k & 2 ? '-' : '+'));
    expected.push_back(now(p2.record(c), k & 4 ? '-' : '+'));
  }
  expected.push_back(PATTERSON);  // no sign left after the clearing
  expected.insert(expected.end(), CLEARED.begin(), CLEARED.end());
  Lines run1(got.begin() + first + 1, got.begin() + std::min<size_t>(got.size(), first + 1 + expected.size()));
  expect_lines(run1, expected);

  int second = find_line(got, " 3 reflections, giving 8 combinations.", first + 1);
  ASSERT_GE(second, 0);
  Lines run2(got.begin() + second + 4, got.end());
  ASSERT_FALSE(run2.empty());
  EXPECT_EQ(run2.back(), "Exit permutation mode.");
  // ESC came between maps: whole combinations only, no clearing.
  EXPECT_EQ((run2.size() - 1) % 4, 0u) << r.out;
  EXPECT_GE(run2.size(), 5u);
  EXPECT_EQ(count_lines(got, "All permutation assignments cleared."), 1);
  Snapshot escaped = read_snapshot(r.dir + "/escaped.png");
  ASSERT_GT(escaped.width, 0);
  auto pc = p2.pixel(c);
  EXPECT_EQ(escaped.at(pc.first, pc.second), 90);  // c is (+) in the first four combinations
}
