// Carrying work on: a phase set read back, undo and redo, stored combinations kept between runs, and
// identifying a reflection without signing it.
#include <gtest/gtest.h>
#include <algorithm>                // for std::count_if
#include <cstdio>                   // for snprintf, the phase lists written by hand
#include <string>                   // for std::string, std::stod
#include <vector>                   // for std::vector
#include "display/gl/gl.h"          // for COLOUR_AXES, COLOUR_BACKGROUND, COLOUR_PLUS, COLOUR_MINUS, COLOUR_TEXT
#include "support/run.h"            // for run_tavelin, read_snapshot, write_file, read_file
#include "test_interact_helpers.h"  // for Layout, after_startup, expect_lines, PATTERSON

using Lines = std::vector<std::string>;

namespace {

const char *const PS = "click LEFTMOUSE 370 5\n";
const char *const CLEAR = "click LEFTMOUSE 420 5\n";

// Runs in dir (a new one when empty) on a file of tests/data, with further arguments after it.
RunResult run_in(std::string dir, const char *data, const std::string &script, std::vector<std::string> more = {}) {
  RunOptions o;
  o.dir = dir.empty() ? make_temp_dir("carry") : dir;
  o.args = {data_path(data)};
  o.args.insert(o.args.end(), more.begin(), more.end());
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  return r;
}

// True when the two snapshots agree in the reciprocal-lattice panel and the map, leaving out the
// message area and the time of the map.
bool same_panels(const Snapshot &a, const Snapshot &b) {
  if (a.width != 1280 || b.width != 1280 || a.height != b.height) return false;
  const int message_bottom = 1024 - 415, label_bottom = 1024 - 40, left = static_cast<int>(1280 / 2.8);
  int differ = 0;
  for (int y = 0; y < label_bottom; ++y)
    for (int x = 0; x < 1280; ++x)
      if (!(x <= left && y >= message_bottom) && a.at(x, y) != b.at(x, y)) ++differ;
  return differ == 0;
}

// Circle colours: sign +, sign -, unsigned.
constexpr int PLUS = COLOUR_PLUS, MINUS = COLOUR_MINUS, NONE = COLOUR_TEXT;

}  // namespace

TEST(CarryOn, PhaseSetReadBackGivesTheMapThatWroteIt) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  RunResult first = run_in("", "p2_g64.in",
                           p2.click("LEFTMOUSE", a) + p2.click("RIGHTMOUSE", b) + p2.click("LEFTMOUSE", c) +
                               "snapshot written.png\n" + PS);
  ASSERT_EQ(first.status, 1) << first.err;
  // The list as written: three reflections and their p2 copies (Friedel mates keep the sign).
  const std::string list = read_file(first.dir + "/phased.out_1");
  ASSERT_EQ(split_lines(list).size(), 6u) << list;

  RunResult second = run_in(first.dir, "p2_g64.in", "snapshot read.png\n", {"phased.out_1"});
  ASSERT_EQ(second.status, 1) << second.err;
  EXPECT_GE(find_line(second.lines, "Phase set phased.out_1 read: 3 signs."), 0) << second.out;
  EXPECT_EQ(find_line(second.lines, PATTERSON), -1) << "the first map is the Fourier map";
  Snapshot written = read_snapshot(first.dir + "/written.png"), read = read_snapshot(second.dir + "/read.png");
  EXPECT_TRUE(same_panels(written, read));
  auto pa = p2.pixel(a), pb = p2.pixel(b);
  EXPECT_EQ(read.at(pa.first, pa.second), PLUS);
  EXPECT_EQ(read.at(pb.first, pb.second), MINUS);

  // The same set with |F| rounded to one decimal by hand and only the reflections as read: accepted,
  // the copies follow.
  char hand[256];
  std::snprintf(hand, sizeof hand, "0 2 %.1f 0 0\n2 1 %.1f 0 180\n\n2 3 %.1f 0 0\n", p2.record(a).F,
                p2.record(b).F, p2.record(c).F);
  write_file(first.dir + "/hand.out", hand);
  RunOptions o;
  o.dir = first.dir;
  o.args = {"P", data_path("p2_g64.in"), "hand.out"};  // with the Patterson word as well
  o.script = "snapshot hand.png\n";
  RunResult third = run_tavelin(o);
  ASSERT_EQ(third.status, 1) << third.err;
  EXPECT_GE(find_line(third.lines, "Phase set hand.out read: 3 signs."), 0) << third.out;
  EXPECT_TRUE(same_panels(written, read_snapshot(third.dir + "/hand.png")));
}

TEST(CarryOn, BadPhaseListsEndWithFileLineAndReason) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2);
  ASSERT_GE(a, 0);
  char good[64], other_f[64], phase90[64], mate[64];
  std::snprintf(good, sizeof good, " 0 2 %.3f 1.12 0.00\n", p2.record(a).F);
  std::snprintf(other_f, sizeof other_f, " 0 2 %.3f 1.12 0.00\n", p2.record(a).F + 0.001);
  std::snprintf(phase90, sizeof phase90, " 0 2 %.3f 1.12 90.00\n", p2.record(a).F);
  std::snprintf(mate, sizeof mate, " 0 -2 %.3f 1.12 180.00\n", p2.record(a).F);
  // As the user sees it: (0, 2) has |F| 51.09 in p2_g64.in, the list gives 0.001 more.
  const char *const mismatch = "|F| 51.091 of 0 2 differs from 51.090 in the data.";
  const struct Case {
    const char *label;
    std::string content;
    std::string where, why;
  } cases[] = {
      {"unknown reflection", std::string(good) + " 50 50 10.000 1.00 0.00\n", "line 2:",
       "reflection 50 50 is not in the data."},
      {"|F| beyond rounding", other_f, "line 1:", mismatch},
      {"phase 90", std::string(good) + phase90, "line 2:", "phase 90.00 is neither 0 nor 180."},
      {"truncated line", std::string(good) + " 0 2 51.09", "line 2:", "3 of the 5 numbers (h k |F| sigF phase)."},
      {"binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "line 1:", "not a text file (byte 0x7f)."},
      {"index not whole", " 0 2.5 51.090 1.12 0.00\n", "line 1:", "the indices must be whole numbers up to 100000."},
      {"copy with the other sign", std::string(good) + mate, "line 1:", "the sign of 0 2 disagrees with line 2."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = make_temp_dir("badlist");
    write_file(dir + "/bad.out", c.content);
    RunResult r = run_in(dir, "p2_g64.in", "", {"bad.out"});
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 2u) << r.out;
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Phase list bad.out, " + c.where) << r.out;
    EXPECT_EQ(r.lines.back(), c.why);
    EXPECT_EQ(find_line(r.lines, PATTERSON), -1) << "no map after a refused list";
  }
  // A list that cannot be opened is found before the window opens, like a missing data file.
  const std::string dir = make_temp_dir("badlist");
  RunResult r = run_in(dir, "p2_g64.in", "", {"missing.out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("\n\n\n\n\nCan not open a file \"missing.out\" for reading. Aborting.\n\n\nUsage : ", 0), 0u)
      << r.out;
}

TEST(CarryOn, UndoAndRedoWalkTheChanges) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string script = p2.click("LEFTMOUSE", a) + "key F1KEY\n" + p2.click("RIGHTMOUSE", b) + CLEAR +
                             "key F1KEY\n"          // restore: a (+) only
                             "key UKEY\nkey UKEY\n"  // back over the restore and CLEAR: a (+), b (-)
                             "snapshot both.png\n"
                             "key UKEY\nkey UKEY\nkey UKEY\n"  // b, a, then nothing left
                             "snapshot none.png\n"
                             "key YKEY\nkey YKEY\n"  // a (+), b (-) again
                             "snapshot redone.png\n" +
                             std::string(PS) + p2.click("LEFTMOUSE", b) + "key YKEY\n";  // a new change ends redo
  RunResult r = run_in("", "p2_g64.in", script);
  ASSERT_EQ(r.status, 1) << r.err;
  // The sign messages as the user sees them, the indices in four columns: a is (0, 2), b is (2, 1).
  const std::string a_plus = "   0    2 made (+)", b_minus = "   2    1 made (-)";
  Lines got = after_startup(r), undo_lines;
  for (const std::string &l : got)
    if (l.rfind("Undone: ", 0) == 0 || l.rfind("Redone: ", 0) == 0 || l.rfind("Nothing to ", 0) == 0)
      undo_lines.push_back(l);
  expect_lines(undo_lines, {"Undone: restore from F1.", "Undone: CLEAR.", "Undone: " + b_minus + ".",
                            "Undone: " + a_plus + ".", "Nothing to undo.",
                            "Redone: " + a_plus + ".", "Redone: " + b_minus + ".",
                            "Nothing to redo."});
  // The phase list written after the redo holds a (+) and b (-) with their copies.
  const Lines list = split_lines(read_file(r.dir + "/phased.out_1"));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_NE(list[0].find("0.00"), std::string::npos);
  auto colours = [&](const char *name) {
    Snapshot s = read_snapshot(r.dir + "/" + name);
    auto pa = p2.pixel(a), pb = p2.pixel(b);
    return std::vector<int>{s.at(pa.first, pa.second), s.at(pb.first, pb.second)};
  };
  EXPECT_EQ(colours("both.png"), (std::vector<int>{PLUS, MINUS}));
  EXPECT_EQ(colours("none.png"), (std::vector<int>{NONE, NONE}));
  EXPECT_EQ(colours("redone.png"), (std::vector<int>{PLUS, MINUS}));
}

TEST(CarryOn, UndoKeepsAtLeastAHundredSteps) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2);
  std::string script;
  for (int i = 0; i < 70; ++i) script += p2.click("LEFTMOUSE", a) + p2.click("RIGHTMOUSE", a);
  for (int i = 0; i < 140; ++i) script += "key UKEY\n";
  RunResult r = run_in("", "p2_g64.in", script);
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(count_lines(r.lines, "Undone: " + p2.click_message(a, "").substr(0, 9) + " made (+)."), 63);
  EXPECT_EQ(count_lines(r.lines, "Undone: " + p2.click_message(a, "").substr(0, 9) + " made (-)."), 64);
  EXPECT_EQ(count_lines(r.lines, "Nothing to undo."), 13);
}

TEST(CarryOn, StoredCombinationsSurviveARestartForTheSameDataOnly) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  RunResult first = run_in("", "p2_g64.in", p2.click("LEFTMOUSE", a) + "key F3KEY\n");
  ASSERT_EQ(first.status, 1) << first.err;
  const std::string keys = first.dir + "/p2_g64.in.keys";
  ASSERT_FALSE(read_file(keys).empty());

  // A new run restores F3 from the file; Shift+F3 then stores over it, and that too is kept.
  RunResult second = run_in(first.dir, "p2_g64.in",
                            "key F3KEY\nsnapshot restored.png\n" + p2.click("RIGHTMOUSE", b) +
                                "press LEFTSHIFTKEY\nkey F3KEY\nrelease LEFTSHIFTKEY\n" + CLEAR +
                                "key F3KEY\nsnapshot replaced.png\n");
  ASSERT_EQ(second.status, 1) << second.err;
  EXPECT_GE(find_line(second.lines, "Stored combinations F3 read from p2_g64.in.keys."), 0) << second.out;
  EXPECT_EQ(count_lines(second.lines, "Restoring combination from F3 key."), 2);
  EXPECT_EQ(count_lines(second.lines, "Combination stored in F3 key."), 1);
  auto pa = p2.pixel(a), pb = p2.pixel(b);
  Snapshot restored = read_snapshot(second.dir + "/restored.png"), replaced = read_snapshot(second.dir + "/replaced.png");
  EXPECT_EQ(restored.at(pa.first, pa.second), PLUS);
  EXPECT_EQ(restored.at(pb.first, pb.second), NONE);
  EXPECT_EQ(replaced.at(pa.first, pa.second), PLUS);
  EXPECT_EQ(replaced.at(pb.first, pb.second), MINUS);

  // Other data under the same name: one |F| changed. The file is not used and F3 stores afresh.
  const std::string other = make_temp_dir("otherdata");
  std::string text = read_file(data_path("p2_g64.in"));
  const size_t at = text.find("51.09");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "51.19");
  write_file(other + "/p2_g64.in", text);
  write_file(other + "/p2_g64.in.keys", read_file(keys));
  RunOptions o;
  o.dir = other;
  o.args = {other + "/p2_g64.in"};
  o.script = "key F3KEY\n";
  RunResult third = run_tavelin(o);
  EXPECT_EQ(third.status, 1);
  EXPECT_GE(find_line(third.lines, "p2_g64.in.keys is for other data; not used."), 0) << third.out;
  EXPECT_GE(find_line(third.lines, "Combination stored in F3 key."), 0) << third.out;

  // A damaged file is not used either, and says which line is at fault.
  write_file(other + "/p2_g64.in.keys", "Tavelin's Machine stored combinations\ndata 5 zz\n");
  o.script = "";
  RunResult fourth = run_tavelin(o);
  EXPECT_GE(find_line(fourth.lines, "p2_g64.in.keys, line 2: not a keys file; not used."), 0) << fourth.out;
}

TEST(CarryOn, RestingOnACircleIdentifiesItWithoutSigning) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2);
  const int mate = p2.unique() + a;  // (0, -2)
  auto pa = p2.pixel(a), pm = p2.pixel(mate);
  RunResult r = run_in("", "p2_g64.in",
                       "snapshot before.png\nmove " + std::to_string(pa.first) + " " + std::to_string(pa.second) +
                           "\nwait 60\nsnapshot hover.png\nmove 700 700\nwait 5\nsnapshot away.png\n" +
                           "move " + std::to_string(pa.first) + " " + std::to_string(pa.second) +
                           "\nkey IKEY\nwait 60\n" + PS);  // a press answers for its place: no read-out after it
  ASSERT_EQ(r.status, 1) << r.err;
  // h, k, |F| and d as a click shows them; |E| between (the figures' own value, checked by their tests).
  const std::string click = p2.click_message(a, "(?)");
  char head[32];
  std::snprintf(head, sizeof head, "% 4d % 4d |F|=%8.2f |E|=", 0, 2, p2.record(a).F);
  char tail[32];
  std::snprintf(tail, sizeof tail, " d=%4.1fA is (?)", std::stod(click.substr(click.find("d=") + 2)));
  auto is_shown = [&](const std::string &l) {
    const std::string h = head, t = tail;
    return l.size() == h.size() + 4 + t.size() && l.rfind(h, 0) == 0 && l.substr(l.size() - t.size()) == t;
  };
  ASSERT_EQ(r.status, 1) << r.err;
  const Lines got = after_startup(r);
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(is_shown(got[0])) << got[0];
  EXPECT_TRUE(is_shown(got[1])) << got[1];
  EXPECT_EQ(std::count_if(got.begin(), got.end(), is_shown), 2);
  Snapshot before = read_snapshot(r.dir + "/before.png"), hover = read_snapshot(r.dir + "/hover.png"),
           away = read_snapshot(r.dir + "/away.png");
  // Each circle of the set gets a ring in the axes' colour around it, and keeps its own colour.
  for (auto p : {pa, pm}) {
    SCOPED_TRACE(std::to_string(p.first) + " " + std::to_string(p.second));
    const int x1 = p.first - 25, y1 = p.second - 25, x2 = p.first + 25, y2 = p.second + 25;
    EXPECT_GT(hover.count(COLOUR_AXES, x1, y1, x2, y2), before.count(COLOUR_AXES, x1, y1, x2, y2) + 40);
    EXPECT_EQ(hover.at(p.first, p.second), NONE);
  }
  // Moving away leaves the panels as they were.
  EXPECT_TRUE(same_panels(before, away));
  EXPECT_EQ(read_file(r.dir + "/phased.out_1"), "") << "nothing signed";
}
