// Start-up through the real program: the command line, bad input files, the messages of a good start.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <algorithm>      // for std::find
#include <cstdio>         // for snprintf
#include <filesystem>     // for create_directory, exists
#include <string>         // for std::string
#include <vector>         // for std::vector
#include "display/gl/gl.h"  // for COLOUR_TEXT
#include "support/run.h"  // for run_tavelin, write_file, source_path

namespace {

const std::vector<std::string> welcome = {
    "*************************************************", "*                                               *",
    "*         Press h (or H) for help               *", "*                                               *",
    "*************************************************", " "};

std::string usage_text() {
  const std::string program = TAVELIN_BINARY;
  return "Usage : " + program + " [[Patterson]  | [2]] <ASCII file>   ,or\n" + "        " + program +
         " [low res] [high res]  <mtz file>\n";
}

// Runs the program on content written as data.in in a fresh directory.
RunResult run_on(const std::string &content) {
  RunOptions o;
  o.dir = make_temp_dir("startup");
  write_file(o.dir + "/data.in", content);
  o.args = {"data.in"};
  return run_tavelin(o);
}

// n reflections in the given group, none on the origin; indices stay small (a 64 x 64 grid) by repeating.
std::string reflections(int pg, int n, const char *cell = "CELL 10 10 90") {
  std::string s = std::string(cell) + "\nSYMM " + std::to_string(pg) + "\n";
  for (int i = 0; i < n; ++i) s += std::to_string(i % 5 + 1) + " " + std::to_string(i / 5 % 5) + " 10.0 1.0\n";
  return s;
}

}  // namespace

TEST(StartupCommandLine, UsageAndMissingFiles) {
  const std::string dir = make_temp_dir("args");
  std::filesystem::create_directory(dir + "/folder");
  const std::string long_name(10000, 'n');
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "\n\n\n\n\nNo argument given and can not open a \"tavelin.in\" file. Aborting.\n\n\n" + usage_text()},
      {{"missing.in"}, "\n\n\n\n\nCan not open a file \"missing.in\" for reading. Aborting.\n\n\n" + usage_text()},
      {{long_name}, "\n\n\n\n\nCan not open a file \"" + long_name + "\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"folder"}, "\n\n\n\n\nCan not open a file \"folder\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"x", "data.in"}, usage_text()},
      {{"P", "x", "data.in"}, usage_text()},
      {{"1", "6", "2", "crystal.mtz"}, usage_text()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0].substr(0, 20));
    RunOptions o;
    o.dir = dir;
    o.args = c.args;
    const RunResult r = run_tavelin(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(dir + "/from_mtz.in"));
  }
}

TEST(StartupFiles, BadFilesEndWithTheirMessage) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>((state >> 16) & 0xff);
  }
  const std::string statistics_p3 = "Plane group 13, a= 10.00, b= 10.00, gamma= 90.00";
  struct Case {
    const char *name;
    std::string content;
    std::string message;
    std::string before;  // a line that must come before the message, if any
  } cases[] = {
      {"empty", "", "First line should be CELL a b gamma", ""},
      {"header 1 short", "CELL 10 x 90\nSYMM 2\n1 0 5 1\n", "First line should be CELL a b gamma", ""},
      {"fifth token", "CELL 10 10 100 7\nSYMM 2\n1 0 5 1\n", "Second line should be SYMM group_number", ""},
      {"header 2 word", "CELL 10 10 100\nSYMM p2\n1 0 5 1\n", "Second line should be SYMM group_number", ""},
      {"a negative", "CELL -10 10 100\nSYMM 2\n1 0 5 1\n", "Negative unit cell dimensions. Aborting.", ""},
      {"b zero", "CELL 10 0 100\nSYMM 2\n1 0 5 1\n", "Negative unit cell dimensions. Aborting.", ""},
      {"radians", "CELL 10 10 3.0\nSYMM 2\n1 0 5 1\n", "The gamma angle must be in degrees.", ""},
      {"180", "CELL 10 10 180\nSYMM 2\n1 0 5 1\n", "The gamma angle must be in degrees.", ""},
      {"group 0", "CELL 10 10 100\nSYMM 0\n1 0 5 1\n", "Plane group number should be between 1 and 17.", ""},
      {"group 18", "CELL 10 10 100\nSYMM 18\n1 0 5 1\n", "Plane group number should be between 1 and 17.", ""},
      {"group huge", "CELL 10 10 100\nSYMM 99999999999999999999\n1 0 5 1\n",
       "Plane group number should be between 1 and 17.", ""},
      {"p2 acute", "CELL 10 10 89.9\nSYMM 2\n1 0 5 1\n", "In p2 the gamma angle should be >=90.0", ""},
      {"1.9995", "CELL 10 10 90\nSYMM 6\n1 0 5 1\n1.9995 0 5 1\n", "Non-integer Miller indeces. Aborting.", ""},
      {"nan cell", "CELL nan 10 90\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"inf gamma", "CELL 10 10 inf\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"overflowing cell", "CELL 1e999 10 90\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"nan index", "CELL 10 10 90\nSYMM 6\n1 0 5 1\nnan 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"inf F", "CELL 10 10 90\nSYMM 6\n1 0 -inf 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"huge index", "CELL 10 10 90\nSYMM 6\n1e20 0 5 1\n", "Miller index too large. Aborting.", ""},
      {"p2 2000", reflections(2, 2000, "CELL 10 10 100"), "Exceeded maximum number of reflections. Aborting.", ""},
      {"p6m 334", reflections(17, 334, "CELL 10 10 120"), "Exceeded maximum number of reflections. Aborting.", ""},
      {"no reflections", "CELL 10 10 90\nSYMM 6\n", "max(|F|) is less than 0.01. Aborting.", ""},
      {"tiny amplitudes", "CELL 10 10 90\nSYMM 6\n1 0 0.01 1\n2 0 0.005 1\n", "Average |F| is less than 0.01. Aborting.",
       ""},
      {"p3", reflections(13, 3), "Unknown plane group. Aborting.", statistics_p3},
      {"origin only", "CELL 10 10 100\nSYMM 2\n0 0 5 1\n0 0 7 1\n", "Longest reciprocal lattice vector is zero.",
       "Expanding data to p1."},
      {"garbage", garbage, "First line should be CELL a b gamma", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_on(c.content);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 8u) << r.out;
    EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + 6), welcome);
    EXPECT_EQ(r.lines[6], "Input file is present.  Reading ...");
    EXPECT_EQ(r.lines.back(), c.message);
    if (!c.before.empty()) {
      EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), c.before), r.lines.end()) << r.out;
    }
  }
}

TEST(StartupFiles, LimitsAndNearIntegersAreAccepted) {
  struct Case {
    const char *name;
    std::string content;
    std::string count_line;
  } cases[] = {
      {"p2 1999", reflections(2, 1999, "CELL 10 10 100"), "1999 reflections read in."},
      {"p6m 333", reflections(17, 333, "CELL 10 10 120"), "333 reflections read in."},
      {"2.0005 and pmm acute", "CELL 10 10 89.9\nSYMM 6\n2.0005 -2.0005 5 1\n1 0 5 1\n", "2 reflections read in."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_on(c.content);
    EXPECT_EQ(r.status, 1);  // ended by ESC from the used-up script
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), c.count_line), r.lines.end()) << r.out;
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Expanding data to p1."), r.lines.end()) << r.out;
  }
}

TEST(StartupRun, ExampleShowsTheStartMessages) {
  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.script = "snapshot start.png\n";
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> expected = welcome;
  for (const char *l : {"Input file is present.  Reading ...", "Plane group  2, a=  7.60, b=  9.10, gamma= 108.00",
                        "113 reflections read in.", "<|F|>=  11.54, max(|F|)=  39.16",
                        "Origin fixing in p2 : oe-oo, eo-oo, or eo-oe", "Expanding data to p1."})
    expected.push_back(l);
  ASSERT_GE(r.lines.size(), expected.size()) << r.out;
  EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + expected.size()), expected);

  // Title, control bar and welcome box are drawn in the text colour.
  const Snapshot s = read_snapshot(r.dir + "/start.png");
  ASSERT_EQ(s.width, 1280);
  ASSERT_EQ(s.height, 1024);
  EXPECT_GT(s.count(COLOUR_TEXT, 10, 1024 - 20, 170, 1024 - 3), 50);   // title
  EXPECT_GT(s.count(COLOUR_TEXT, 9, 1024 - 21, 171, 1024 - 21), 150);  // its underline
  EXPECT_GT(s.count(COLOUR_TEXT, 10, 3, 450, 18), 100);                // control bar
  // The welcome box: two rows of 49 asterisks four rows apart somewhere in the message area.
  std::vector<int> full_rows;
  for (int i = 0; i < 25; ++i) {
    const int y = 1024 - 40 - 15 * i;
    if (s.count(COLOUR_TEXT, 10, y - 3, 10 + 49 * 9, y + 11) >= 49 * 4) full_rows.push_back(i);
  }
  bool box = false;
  for (int i : full_rows) box = box || std::find(full_rows.begin(), full_rows.end(), i + 4) != full_rows.end();
  EXPECT_TRUE(box);
}

TEST(StartupRun, HelpKeyShowsBothPagesAcrossSpace) {
  RunOptions o;
  o.args = {source_path("examples/p6.in")};
  o.script = "key HKEY\nwait 3\nkey SPACEKEY\nwait 3\n";
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  const auto prompt = std::find(r.lines.begin(), r.lines.end(), "Press the <SPACE> key for the next help page ");
  ASSERT_NE(prompt, r.lines.end()) << r.out;
  ASSERT_GE(r.lines.end() - prompt, 17);
  EXPECT_EQ(*(prompt - 22), "*************************************************");
  EXPECT_EQ(*(prompt - 21), "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(*(prompt + 2), "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(*(prompt + 16), " ");
  // The SPACE that turned the page did not reach the permutation switch.
  EXPECT_EQ(std::find(r.lines.begin(), r.lines.end(), "* You have entered the permutation mode :       *"),
            r.lines.end());
}
