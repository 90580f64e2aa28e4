// Key K on sessions of p2_g64.in: how many signs agree with the true ones of p2_g64.signs at the best of
// the origins p2 allows, the rings of the wrong ones, the true map, and no signs file or a bad one.
#include <gtest/gtest.h>
#include <cstdio>                     // for snprintf
#include <filesystem>                 // for copy_file
#include <string>                     // for std::string
#include <utility>                    // for std::pair
#include <vector>                     // for std::vector
#include "display/gl/gl.h"            // for COLOUR_LABEL, COLOUR_PLUS, COLOUR_MINUS
#include "support/run.h"              // for run_tavelin, data_path, make_temp_dir, read_snapshot, write_file
#include "test_interact_helpers.h"    // for Layout, find_line, count_lines, true_signs

namespace {

// The six strongest reflections of p2_g64.in.
const std::pair<int, int> STRONGEST[] = {{0, 2}, {2, 1}, {2, 3}, {3, -3}, {3, -1}, {1, -4}};

// A working directory with p2_g64.in, and its signs file beside it when asked for.
std::string session_dir(bool with_signs) {
  const std::string dir = make_temp_dir("check");
  std::filesystem::copy_file(data_path("p2_g64.in"), dir + "/p2_g64.in");
  if (with_signs) std::filesystem::copy_file(data_path("p2_g64.signs"), dir + "/p2_g64.signs");
  return dir;
}

// Clicks that give the six strongest their true signs with the origin moved by half a cell (tx, ty), the
// sign of the reflection at place `wrong` (or none, -1) turned.
std::string sign_six(const Layout &p2, int tx, int ty, int wrong) {
  const auto truth = true_signs(data_path("p2_g64.signs"));
  std::string script;
  for (int i = 0; i < 6; ++i) {
    const auto [h, k] = STRONGEST[i];
    int s = truth.at({h, k}) * ((tx * h + ty * k) % 2 != 0 ? -1 : 1) * (i == wrong ? -1 : 1);
    script += p2.click(s > 0 ? "LEFTMOUSE" : "RIGHTMOUSE", p2.find(h, k));
  }
  return script;
}

RunResult run_session(const std::string &dir, const std::string &script, std::vector<std::string> args = {"p2_g64.in"}) {
  RunOptions o;
  o.dir = dir;
  o.args = args;
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.out;
  return r;
}

// Window pixel where the ring round record r passes on the right of its circle: 7 pixels outside it.
std::pair<int, int> ring_pixel(const Layout &p2, int r) {
  const auto centre = p2.pixel(r);
  const int radius = static_cast<int>(p2.record(r).F / p2.max_amplitude() * p2.circle_scale()) + 7;
  return {centre.first + radius, centre.second};
}

}  // namespace

// An answer at any of the four origins of p2 is as right: five right and one wrong agree five times.
TEST(Check, FiveRightAndOneWrongAgreeFiveTimesAtEveryOrigin) {
  const Layout p2("p2_g64.in");
  const int shifts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto &t : shifts) {
    const RunResult r = run_session(session_dir(true), sign_six(p2, t[0], t[1], 3) + "key KKEY\n");
    EXPECT_EQ(r.lines.back(), "5 of 6 signs agree.") << "origin " << t[0] << "/2, " << t[1] << "/2\n" << r.out;
  }
  const RunResult all_right = run_session(session_dir(true), sign_six(p2, 1, 1, -1) + "key KKEY\n");
  EXPECT_EQ(all_right.lines.back(), "6 of 6 signs agree.");
}

// A second K within two seconds rings the wrong circle and its Friedel mate, no right one; the next press
// takes the rings away and ends the sequence; K three times shows the true signs everywhere, and U gives
// the six back.
TEST(Check, AgainRingsTheWrongOnesThenShowsTheTruth) {
  const Layout p2("p2_g64.in");
  const int wrong = p2.find(3, -3), mate = p2.find(-3, 3), right = p2.find(2, 1), unsigned_ = p2.find(3, 0);
  const RunResult r = run_session(session_dir(true), sign_six(p2, 0, 1, 3) +
                                                         "key KKEY\nkey KKEY\nsnapshot rings.png\n"
                                                         "move 5 5\nkey IKEY\nsnapshot after.png\n"
                                                         "key KKEY\nkey KKEY\nkey KKEY\nsnapshot truth.png\n"
                                                         "key UKEY\nsnapshot undone.png\n");
  const int count = find_line(r.lines, "5 of 6 signs agree.");
  ASSERT_GE(count, 0) << r.out;
  EXPECT_EQ(r.lines[count + 1], "1 wrong sign ringed.");
  EXPECT_EQ(r.lines[count + 2], "No reflection under the cursor.");
  EXPECT_EQ(r.lines[count + 3], "5 of 6 signs agree.");
  EXPECT_EQ(r.lines[count + 4], "1 wrong sign ringed.");
  EXPECT_EQ(r.lines[count + 5], "The true signs shown; U gives yours back.");
  EXPECT_EQ(r.lines[count + 6], "Undone: the true signs.");

  const Snapshot rings = read_snapshot(r.dir + "/rings.png"), after = read_snapshot(r.dir + "/after.png");
  for (int record : {wrong, mate}) {
    const auto p = ring_pixel(p2, record);
    EXPECT_EQ(rings.at(p.first, p.second), COLOUR_LABEL) << p2.record(record).h << " " << p2.record(record).k;
    EXPECT_NE(after.at(p.first, p.second), COLOUR_LABEL);
  }
  const auto p = ring_pixel(p2, right);
  EXPECT_NE(rings.at(p.first, p.second), COLOUR_LABEL) << "a right sign is not ringed";

  // The truth at the origin the six fit best, (0, 1/2): signs change with odd k.
  const auto truth = true_signs(data_path("p2_g64.signs"));
  const Snapshot shown = read_snapshot(r.dir + "/truth.png"), undone = read_snapshot(r.dir + "/undone.png");
  for (int record : {wrong, right, unsigned_}) {
    const int h = static_cast<int>(p2.record(record).h), k = static_cast<int>(p2.record(record).k);
    const int s = truth.at({h, k}) * (k % 2 != 0 ? -1 : 1);
    const auto c = p2.pixel(record);
    EXPECT_EQ(shown.at(c.first, c.second), s > 0 ? COLOUR_PLUS : COLOUR_MINUS) << h << " " << k;
  }
  const auto c = p2.pixel(unsigned_);
  EXPECT_EQ(undone.at(c.first, c.second), COLOUR_TEXT) << "U takes the true signs away";
}

// K after more than two seconds starts again with the count.
TEST(Check, AfterTwoSecondsKCountsAgain) {
  const Layout p2("p2_g64.in");
  const RunResult r = run_session(session_dir(true), sign_six(p2, 0, 0, 0) + "key KKEY\nhold LEFTSHIFTKEY 2100\nkey KKEY\n");
  EXPECT_EQ(count_lines(r.lines, "5 of 6 signs agree."), 2) << r.out;
  EXPECT_EQ(find_line(r.lines, "1 wrong sign ringed."), -1);
}

// Where the true signs come from, and when they cannot be had.
TEST(Check, SignsFileBesideTheDataOrNamedOrNone) {
  const Layout p2("p2_g64.in");
  const std::string six = sign_six(p2, 0, 0, 5) + "key KKEY\n";

  const RunResult none = run_session(session_dir(false), six);
  EXPECT_EQ(none.lines.back(), "No signs file: p2_g64.signs is not there.");

  // With nothing signed every K says so and nothing else: no rings, no true map that would sign everything.
  const RunResult nothing_signed = run_session(session_dir(true), "key KKEY\nkey KKEY\nkey KKEY\n");
  EXPECT_EQ(count_lines(nothing_signed.lines, "No reflection has a sign to check."), 3) << nothing_signed.out;
  EXPECT_EQ(nothing_signed.lines.back(), "No reflection has a sign to check.");
  EXPECT_EQ(find_line(nothing_signed.lines, "0 wrong signs ringed."), -1);
  EXPECT_EQ(find_line(nothing_signed.lines, "The true signs shown; U gives yours back."), -1);

  // --answers names a signs file elsewhere, before or after the data file.
  const std::string elsewhere = make_temp_dir("answers") + "/truth.txt";
  std::filesystem::copy_file(data_path("p2_g64.signs"), elsewhere);
  for (const auto &args : {std::vector<std::string>{"--answers", elsewhere, "p2_g64.in"},
                           std::vector<std::string>{"p2_g64.in", "--answers", elsewhere}}) {
    const RunResult named = run_session(session_dir(false), six, args);
    EXPECT_EQ(named.lines.back(), "5 of 6 signs agree.") << named.out;
  }
  RunOptions o;
  o.dir = session_dir(true);
  o.args = {"--answers", "missing.signs", "p2_g64.in"};
  const RunResult missing = run_tavelin(o);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out.rfind("\n\n\n\n\nCan not open a file \"missing.signs\" for reading. Aborting.\n\n\nUsage : ", 0), 0u)
      << missing.out;

  // A signs file that gives a reflection and its Friedel mate opposite signs is not used.
  const std::string dir = session_dir(false);
  write_file(dir + "/p2_g64.signs", "# contradicts itself\n0 2 1\n0 -2 -1\n");
  const RunResult contradiction = run_session(dir, six);
  ASSERT_GE(contradiction.lines.size(), 2u);
  EXPECT_EQ(contradiction.lines[contradiction.lines.size() - 2], "p2_g64.signs, line 3:");
  EXPECT_EQ(contradiction.lines.back(), "0 -2 has the other sign on line 2");
}

// A signs file made for other data, or with no sign of these data's reflections, is refused by name and
// line: K compares nothing, and three K leave the user's signs as they are.
TEST(Check, SignsOfOtherDataAreRefused) {
  const Layout p2("p2_g64.in");
  const int signed_record = p2.find(0, 2);
  const std::string three_k = p2.click("LEFTMOUSE", signed_record) + "key KKEY\nkey KKEY\nkey KKEY\nsnapshot after.png\n";
  // p2_g64.in is plane group 2 with the cell 10 12.5 105 (its CELL line).
  const struct {
    const char *label;
    std::string signs;
    std::string where, why;
  } cases[] = {
      {"pgg signs", read_file(source_path("examples/pgg.signs")), "p2_g64.signs, line 1:",
       "signs for plane group pgg, but the data are in p2; not used"},
      {"another cell", "# true signs for x.in: p2, cell 10 12.5 110, 6 atoms\n0 2 1\n",
       "p2_g64.signs, line 1:", "signs for the cell 10 12.5 110, but the data's is 10 12.5 105; not used"},
      {"another length", "# true signs for x.in: plane group 2, cell 10.1 12.5 105\n0 2 1\n",
       "p2_g64.signs, line 1:", "signs for the cell 10.1 12.5 105, but the data's is 10 12.5 105; not used"},
      {"empty", "", "p2_g64.signs:", "no sign of a reflection of the data; not used"},
      {"only comments", "# nothing yet\n", "p2_g64.signs:", "no sign of a reflection of the data; not used"},
      {"other indices", "0 40 1\n41 0 -1\n", "p2_g64.signs:", "no sign of a reflection of the data; not used"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = session_dir(false);
    write_file(dir + "/p2_g64.signs", c.signs);
    const RunResult r = run_session(dir, three_k);
    EXPECT_EQ(count_lines(r.lines, c.where), 3) << r.out;
    EXPECT_EQ(count_lines(r.lines, c.why), 3) << r.out;
    EXPECT_EQ(find_line(r.lines, "The true signs shown; U gives yours back."), -1);
    const Snapshot after = read_snapshot(r.dir + "/after.png");
    const auto at = p2.pixel(signed_record);
    EXPECT_EQ(after.at(at.first, at.second), COLOUR_PLUS) << "the user's sign stays";
  }
  // A head within the rounding of the cell (as three decimals against one) is these data's.
  const std::string dir = session_dir(false);
  write_file(dir + "/p2_g64.signs", "# true signs for p2_g64.in: plane group 2 (p2), cell 10.004 12.5 105.2\n0 2 1\n");
  const RunResult fits = run_session(dir, p2.click("LEFTMOUSE", signed_record) + "key KKEY\n");
  EXPECT_EQ(fits.lines.back(), "1 of 1 signs agree.") << fits.out;
}
