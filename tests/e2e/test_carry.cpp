// Carrying work on: a phase set read back, undo and redo, stored combinations and the last session's
// signs kept between runs (and keys files that cannot be used), and identifying a reflection without
// signing it.
#include <gtest/gtest.h>
#include <algorithm>                // for std::count_if, std::max_element
#include <cstdio>                   // for snprintf, rename, the phase lists written by hand
#include <sys/stat.h>               // for mkfifo, mkdir, chmod, stat, lstat, S_ISLNK
#include <unistd.h>                 // for symlink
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
// message area and the map panel's header band (the time of the map, the reflection clicked last).
bool same_panels(const Snapshot &a, const Snapshot &b) {
  if (a.width != 1280 || b.width != 1280 || a.height != b.height) return false;
  const int message_bottom = 1024 - 415, label_bottom = 955, left = static_cast<int>(1280 / 2.8);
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

TEST(CarryOn, StoredCombinationsSurviveARestart) {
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
}

// A keys file made by a run that stored the sign of (0, 2) in F3, in a new directory with p2_g64.in.
static std::string dir_with_keys_file(const Layout &p2) {
  RunResult r = run_in("", "p2_g64.in", p2.click("LEFTMOUSE", p2.find(0, 2)) + "key F3KEY\n" + CLEAR);
  EXPECT_EQ(r.status, 1) << r.err;
  return r.dir;
}

TEST(CarryOn, AKeysFileThatCannotBeUsedIsSetAsideAtTheFirstStore) {
  Layout p2("p2_g64.in");
  const std::string written = read_file(dir_with_keys_file(p2) + "/p2_g64.in.keys");
  // The file as written: a header, "data <count> <fingerprint>", then "F3 <F(000)> <one sign each>".
  ASSERT_EQ(written.find("\ndata 134 "), 37u) << written;
  const size_t f3 = written.find("\nF3 0 ");
  ASSERT_NE(f3, std::string::npos) << written;
  auto replaced = [&](size_t at, size_t length, const std::string &by) {
    std::string t = written;
    return t.replace(at, length, by);
  };
  const struct Case {
    const char *label;
    std::string content;
    std::string message;  // at start-up; empty: the file is used
  } cases[] = {
      {"one damaged byte", replaced(f3 + 1, 1, "G"), "p2_g64.in.keys, line 3: not a keys file; not used."},
      // 4294967430 is 2^32 + 134: read into 32 bits it would pass for the 134 reflections.
      {"a count past 32 bits", replaced(38, 8, "data 4294967430"), "p2_g64.in.keys, line 2: not a keys file; not used."},
      // A click reaches F(000) = 100 max|F| = 5109 (max|F| 51.09 in p2_g64.in) and no further.
      {"F(000) beyond a click's reach", replaced(f3 + 4, 1, "5109.01"), "p2_g64.in.keys, line 3: not a keys file; not used."},
      {"F(000) 3.4e38", replaced(f3 + 4, 1, "3.4e38"), "p2_g64.in.keys, line 3: not a keys file; not used."},
      {"F(000) at a click's reach", replaced(f3 + 4, 1, "-5109"), ""},
      {"other data", "", "p2_g64.in.keys is for other data; not used."},  // filled below
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = make_temp_dir("badkeys");
    std::string content = c.content;
    if (content.empty()) {
      // The data under the same name with one |F| changed: the file was written for other data.
      std::string text = read_file(data_path("p2_g64.in"));
      text.replace(text.find("51.09"), 5, "51.19");
      write_file(dir + "/p2_g64.in", text);
      content = written;
    } else {
      write_file(dir + "/p2_g64.in", read_file(data_path("p2_g64.in")));
    }
    write_file(dir + "/p2_g64.in.keys", content);
    RunOptions o;
    o.dir = dir;
    o.args = {"p2_g64.in"};
    // Without a store the file is left alone.
    RunResult looked = run_tavelin(o);
    if (c.message.empty()) {
      EXPECT_GE(find_line(looked.lines, "Stored combinations F3 read from p2_g64.in.keys."), 0) << looked.out;
      continue;
    }
    EXPECT_GE(find_line(looked.lines, c.message), 0) << looked.out;
    EXPECT_EQ(read_file(dir + "/p2_g64.in.keys"), content);
    // The first store sets it aside, whole, before it writes the new file; a second store does not.
    o.script = "key F5KEY\nkey F6KEY\n";
    RunResult stored = run_tavelin(o);
    const int aside = find_line(stored.lines, "p2_g64.in.keys set aside as p2_g64.in.keys.bad.");
    EXPECT_EQ(aside, find_line(stored.lines, "Combination stored in F5 key.") + 1) << stored.out;
    EXPECT_EQ(count_lines(stored.lines, "p2_g64.in.keys set aside as p2_g64.in.keys.bad."), 1);
    EXPECT_EQ(read_file(dir + "/p2_g64.in.keys.bad"), content);
    o.script = "";
    RunResult again = run_tavelin(o);
    EXPECT_GE(find_line(again.lines, "Stored combinations F5 F6 read from p2_g64.in.keys."), 0) << again.out;
    // A later unusable file goes beside the first, which is kept.
    write_file(dir + "/p2_g64.in.keys", content);
    o.script = "key F5KEY\n";
    RunResult second = run_tavelin(o);
    EXPECT_GE(find_line(second.lines, "p2_g64.in.keys set aside as p2_g64.in.keys.bad_2."), 0) << second.out;
    EXPECT_EQ(read_file(dir + "/p2_g64.in.keys.bad"), content);
  }
}

TEST(CarryOn, AKeysFileInAnotherFormIsNamedAndNeverWaitedFor) {
  Layout p2("p2_g64.in");
  const struct Case {
    const char *label;
    void (*make)(const std::string &path);
    const char *message;
    const char *store;  // the answer to a store
  } cases[] = {
      {"FIFO", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "p2_g64.in.keys: not a regular file; not used.", "p2_g64.in.keys set aside as p2_g64.in.keys.bad."},
      {"device", [](const std::string &p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       "p2_g64.in.keys: not a regular file; not used.", "p2_g64.in.keys set aside as p2_g64.in.keys.bad."},
      // Thirteen lines of some 4000 bytes at most make the largest keys file.
      {"too large", [](const std::string &p) { write_file(p, std::string(70000, '+')); },
       "p2_g64.in.keys: larger than 64 kB; not used.", "p2_g64.in.keys set aside as p2_g64.in.keys.bad."},
      {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
       "p2_g64.in.keys: a directory, not a file; not used.", "Can not write p2_g64.in.keys: Is a directory."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = make_temp_dir("keysform");
    c.make(dir + "/p2_g64.in.keys");
    RunOptions o;
    o.dir = dir;
    o.args = {data_path("p2_g64.in")};
    o.script = p2.click("LEFTMOUSE", p2.find(0, 2)) + "key F3KEY\n";
    o.timeout_seconds = 30;
    RunResult r = run_tavelin(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_GE(find_line(r.lines, c.message), 0) << r.out;
    EXPECT_GE(find_line(r.lines, c.store), 0) << r.out;
  }
}

TEST(CarryOn, StoresKeepTheKeysFilesLinkAndMode) {
  Layout p2("p2_g64.in");
  const std::string dir = dir_with_keys_file(p2);
  // The file moved into a folder of its own, with a mode of its own, and linked from the working directory.
  ASSERT_EQ(mkdir((dir + "/kept").c_str(), 0700), 0);
  ASSERT_EQ(std::rename((dir + "/p2_g64.in.keys").c_str(), (dir + "/kept/p2.keys").c_str()), 0);
  ASSERT_EQ(chmod((dir + "/kept/p2.keys").c_str(), 0640), 0);
  ASSERT_EQ(symlink("kept/p2.keys", (dir + "/p2_g64.in.keys").c_str()), 0);
  RunResult stored = run_in(dir, "p2_g64.in", "key F7KEY\n");
  EXPECT_GE(find_line(stored.lines, "Stored combinations F3 read from p2_g64.in.keys."), 0) << stored.out;
  struct stat link, target;
  ASSERT_EQ(lstat((dir + "/p2_g64.in.keys").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(stat((dir + "/kept/p2.keys").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  RunResult again = run_in(dir, "p2_g64.in", "");
  EXPECT_GE(find_line(again.lines, "Stored combinations F3 F7 read from p2_g64.in.keys."), 0) << again.out;
}

TEST(CarryOn, SignsOnTheScreenAtLeavingAreOfferedByLAndRestoredUndoably) {
  Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  // (0, 2) (+), (2, 1) (-) and F(000) held up on the lattice origin (at 1280/5.6, 1280/5.6 + 100) for
  // a thousand steps and more: it stops at 100 max|F| = 5109 (max|F| 51.09 in p2_g64.in).
  RunResult first = run_in("", "p2_g64.in", p2.click("LEFTMOUSE", a) + p2.click("RIGHTMOUSE", b) +
                                                "move 228 328\nhold LEFTMOUSE 102000\nsnapshot left.png\n");
  ASSERT_EQ(first.status, 1) << first.err;
  std::vector<double> f000;
  for (const std::string &l : first.lines)
    if (l.rfind(" F(000) set to ", 0) == 0) f000.push_back(std::stod(l.substr(15)));
  ASSERT_GE(f000.size(), 1001u);
  EXPECT_EQ(f000.back(), 5109.0);
  EXPECT_LE(*std::max_element(f000.begin(), f000.end()), 5109.0);

  // The next start shows the Patterson map and says what is kept; L offers it, L again restores it.
  RunResult second = run_in(first.dir, "p2_g64.in",
                            "snapshot start.png\nkey F5KEY\nkey LKEY\nkey LKEY\nwait 2\nsnapshot restored.png\n"
                            "key UKEY\nkey LKEY\n");
  ASSERT_EQ(second.status, 1) << second.err;
  const int said = find_line(second.lines, "Last session: 2 signs kept; L offers them.");
  ASSERT_GE(said, 0) << second.out;
  EXPECT_EQ(second.lines[said + 1], PATTERSON);
  const int offered = find_line(second.lines, "Restore the 2 signs of the last session ?");
  ASSERT_GE(offered, 0) << second.out;
  expect_lines(lines_between(second.lines, offered),
               {"Restore the 2 signs of the last session ?", "Press L again to restore, any other key not to.",
                "Last session restored: 2 signs.", "Undone: restoring the last session.", PATTERSON,
                "No phased.out_N file here to read."});
  Snapshot left = read_snapshot(first.dir + "/left.png"), start = read_snapshot(second.dir + "/start.png"),
           restored = read_snapshot(second.dir + "/restored.png");
  auto pa = p2.pixel(a), pb = p2.pixel(b);
  EXPECT_EQ(start.at(pa.first, pa.second), NONE);
  EXPECT_EQ(start.at(pb.first, pb.second), NONE);
  EXPECT_EQ(restored.at(pa.first, pa.second), PLUS);
  EXPECT_EQ(restored.at(pb.first, pb.second), MINUS);
  EXPECT_TRUE(same_panels(left, restored)) << "the same signs and F(000), so the same map";

  // Left with nothing signed, the kept session stays, and the store kept it too; any other key
  // declines it, and the next L offers the phase sets.
  RunResult third = run_in(first.dir, "p2_g64.in", "key LKEY\nkey YKEY\nkey LKEY\n");
  EXPECT_GE(find_line(third.lines, "Stored combinations F5 read from p2_g64.in.keys."), 0) << third.out;
  const int declined = find_line(third.lines, "Restore the 2 signs of the last session ?");
  ASSERT_GE(declined, 0) << third.out;
  expect_lines(lines_between(third.lines, declined),
               {"Restore the 2 signs of the last session ?", "Press L again to restore, any other key not to.",
                "Last session not restored.", "No phased.out_N file here to read."});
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
