// What the running program refuses without losing anything: output files, the keys file and rankings on
// a full disk, their numbering across runs, and a grid step past 1024.
#include <gtest/gtest.h>
#include <algorithm>                  // for std::find
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "support/run.h"              // for run_tavelin, read_file, write_file, make_temp_dir, files_in
#include "test_interact_helpers.h"    // for Layout, count_lines

using Lines = std::vector<std::string>;

namespace {

const char *const PS = "click LEFTMOUSE 370 5\n";
const char *const GRID_UP = "click LEFTMOUSE 280 5\n";
const char *const WRITING = "Writing out postscript and current phase set";

RunResult run_in(const std::string &dir, const std::string &data, const std::string &script, long file_limit = 0) {
  RunOptions o;
  o.dir = dir;
  o.args = {data};
  o.script = script;
  o.file_size_limit = file_limit;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;  // ended by ESC from the used-up script
  return r;
}

// The lines from the PS request's first line to the end of the run.
Lines from_writing(const RunResult &r) {
  auto at = std::find(r.lines.begin(), r.lines.end(), WRITING);
  return Lines(at, r.lines.end());
}

}  // namespace

// A new run numbers its files after those already there; on a full disk (here a file size limit of
// 4096 bytes: the phase lists and the peak list fit, the pages do not) each page that cannot be written
// is named, no "Done." follows, nothing half written is left, and the earlier set is untouched.
TEST(OutputRun, FullDiskKeepsEarlierSetsAndNumberingGoesOn) {
  Layout p2("p2_g64.in");
  const std::string dir = make_temp_dir("full-disk");
  const std::string data = data_path("p2_g64.in");
  const std::string sign = p2.click("LEFTMOUSE", p2.find(2, 1));

  RunResult first = run_in(dir, data, sign + PS);
  EXPECT_EQ(from_writing(first), (Lines{WRITING, "Wrote phased.out_1, MAXENT_1.in, tavelin.ps_1.",
                                        "Wrote peaks_1.out, tavelin_1.pdf, tavelin_1.svg.", "Done."}));
  const std::string page = read_file(dir + "/tavelin.ps_1"), list = read_file(dir + "/phased.out_1");
  ASSERT_GT(page.size(), 4096u);
  EXPECT_EQ(page.substr(page.size() - 9), "showpage\n");

  RunResult full = run_in(dir, data, sign + PS, 4096);
  EXPECT_EQ(from_writing(full), (Lines{WRITING, "Can not write tavelin.ps_2: File too large.",
                                       "Can not write tavelin_2.pdf: File too large.",
                                       "Can not write tavelin_2.svg: File too large.",
                                       "Wrote phased.out_2, MAXENT_2.in.", "Wrote peaks_2.out."}));
  EXPECT_EQ(read_file(dir + "/tavelin.ps_1"), page);
  EXPECT_EQ(read_file(dir + "/phased.out_1"), list);
  EXPECT_EQ(read_file(dir + "/phased.out_2"), list);  // the same sign, written whole

  RunResult third = run_in(dir, data, sign + PS);
  EXPECT_EQ(from_writing(third), (Lines{WRITING, "Wrote phased.out_3, MAXENT_3.in, tavelin.ps_3.",
                                        "Wrote peaks_3.out, tavelin_3.pdf, tavelin_3.svg.", "Done."}));
  EXPECT_EQ(read_file(dir + "/tavelin.ps_3"), page);
  // The keys file keeps the sign on the screen at leaving.
  EXPECT_EQ(files_in(dir), (Lines{"MAXENT_1.in", "MAXENT_2.in", "MAXENT_3.in", "p2_g64.in.keys", "peaks_1.out",
                                  "peaks_2.out", "peaks_3.out", "phased.out_1", "phased.out_2", "phased.out_3",
                                  "script.txt", "tavelin.ps_1", "tavelin.ps_3", "tavelin_1.pdf", "tavelin_1.svg",
                                  "tavelin_3.pdf", "tavelin_3.svg"}));
}

// An index of 170 gives the grid 1024 at the start; a finer grid is refused and the session goes on
// (the state it keeps is checked on change_grid itself).
TEST(GridRun, StepPast1024IsRefusedAndTheSessionGoesOn) {
  const std::string dir = make_temp_dir("grid");
  write_file(dir + "/big.in", "CELL 10 12 100\nSYMM 2\n170 0 5 1\n1 0 20 1\n0 1 15 1\n2 1 10 1\n");
  RunResult r = run_in(dir, "big.in", std::string(GRID_UP) + GRID_UP + PS);
  EXPECT_EQ(count_lines(r.lines, "Grid for FFT will be 1024 64 along h and k."), 1);
  EXPECT_EQ(count_lines(r.lines, "No finer grid: it would exceed 1024 points."), 2);
  EXPECT_EQ(count_lines(r.lines, "Grid size greater than 1024 ??? Abort."), 0);
  EXPECT_EQ(from_writing(r), (Lines{WRITING, "Wrote phased.out_1, MAXENT_1.in, tavelin.ps_1.",
                                    "Wrote peaks_1.out, tavelin_1.pdf, tavelin_1.svg.", "Done."}));
}

// The same limit of 100 bytes for a store (a keys file of 134 signs is larger) and a ranking: both are
// refused with the reason, the earlier keys file and ranking stay as they were, no temporary file is left.
TEST(OutputRun, FullDiskKeepsTheKeysFileAndEarlierRankings) {
  Layout p2("p2_g64.in");
  const std::string dir = make_temp_dir("full-keys");
  const std::string data = data_path("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  run_in(dir, data, p2.click("LEFTMOUSE", a) + "key F3KEY\n" + p2.click("MIDDLEMOUSE", a));
  const std::string keys = read_file(dir + "/p2_g64.in.keys");
  ASSERT_FALSE(keys.empty());
  write_file(dir + "/ranking.out_1", "an earlier ranking\n");

  RunResult full = run_in(dir, data,
                          "key F4KEY\nkey SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) +
                              "key SPACEKEY\nkey MKEY\nwait 10\n",
                          100);
  EXPECT_EQ(count_lines(full.lines, "Can not write p2_g64.in.keys: File too large."), 1) << full.out;
  EXPECT_EQ(count_lines(full.lines, "Can not write ranking.out_2: File too large."), 1) << full.out;
  EXPECT_EQ(read_file(dir + "/p2_g64.in.keys"), keys);
  EXPECT_EQ(read_file(dir + "/ranking.out_1"), "an earlier ranking\n");
  EXPECT_EQ(files_in(dir), (Lines{"p2_g64.in.keys", "ranking.out_1", "script.txt"}));
}
