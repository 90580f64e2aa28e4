// Start-up through the real program: the command line, bad input files, the messages of a good start.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <algorithm>      // for std::find
#include <cstdio>         // for snprintf
#include <sys/stat.h>     // for mkfifo
#include <filesystem>     // for create_directory, exists
#include <string>         // for std::string
#include <vector>         // for std::vector
#include "display/gl/gl.h"  // for COLOUR_TEXT
#include "support/run.h"  // for run_tavelin, write_file, read_file, source_path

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

// n distinct reflections in the given group: 0 <= k <= h, h > 0 holds no two related by Friedel's
// law or by the operators of any group here; none lies on the origin.
std::string reflections(int pg, int n, const char *cell = "CELL 10 10 90") {
  std::string s = std::string(cell) + "\nSYMM " + std::to_string(pg) + "\n";
  int i = 0;
  for (int h = 1; i < n; ++h)
    for (int k = 0; k <= h && i < n; ++k, ++i) s += std::to_string(h) + " " + std::to_string(k) + " 10.0 1.0\n";
  return s;
}

}  // namespace

TEST(StartupCommandLine, UsageAndMissingFiles) {
  const std::string dir = make_temp_dir("args");
  std::filesystem::create_directory(dir + "/folder");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const std::string long_name(10000, 'n');
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "\n\n\n\n\nNo argument given and can not open a \"tavelin.in\" file. Aborting.\n\n\n" + usage_text()},
      {{"missing.in"}, "\n\n\n\n\nCan not open a file \"missing.in\" for reading. Aborting.\n\n\n" + usage_text()},
      {{long_name}, "\n\n\n\n\nCan not open a file \"" + long_name + "\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"folder"}, "\n\n\n\n\nCan not open a file \"folder\" for reading. Aborting.\n\n\n" + usage_text()},
      // Devices and FIFOs are no input files; the FIFO has no writer, and the open does not wait for one.
      {{"/dev/zero"}, "\n\n\n\n\nCan not open a file \"/dev/zero\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"fifo"}, "\n\n\n\n\nCan not open a file \"fifo\" for reading. Aborting.\n\n\n" + usage_text()},
      // The second file is a phase list to start from; the data file is tested first.
      {{"x", "data.in"}, "\n\n\n\n\nCan not open a file \"x\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"P", "x", "data.in"}, "\n\n\n\n\nCan not open a file \"x\" for reading. Aborting.\n\n\n" + usage_text()},
      {{"a", "x", "data.in"}, usage_text()},
      {{"1", "6", "2", "crystal.mtz"}, usage_text()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0].substr(0, 20));
    RunOptions o;
    o.dir = dir;
    o.args = c.args;
    o.timeout_seconds = 20;
    const RunResult r = run_tavelin(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(dir + "/from_mtz.in"));
  }
}

TEST(StartupCommandLine, HelpVersionNoDisplayAndAFirstWordThatNamesAFile) {
  // examples/p2.in under its own name, and under the names "2" and "P" (first words with a meaning of
  // their own), each with a phase list that signs its first reflection (0 1, |F| 12.22).
  const std::string dir = make_temp_dir("words");
  const std::string p2 = read_file(source_path("examples/p2.in"));
  for (const char *name : {"p2.in", "2", "Pdata"}) write_file(dir + "/" + name, p2);
  write_file(dir + "/phased.out_1", "0 1 12.22 0.34 0\n");
  const std::string read = "Phase set phased.out_1 read: 1 signs.";
  const std::string usage_line = usage_text().substr(0, usage_text().find('\n'));
  const std::string no_display =
      "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. To run without one, set TAVELIN_HEADLESS=1 "
      "(and TAVELIN_SCRIPT=FILE for the input).\n";
  struct Case {
    std::vector<std::string> args;
    bool headless;
    int status;
    std::string out;   // the whole standard output; "" to look for `line` in it instead
    std::string line;  // a line the output holds
    std::string not_line;  // a line it must not hold
  } cases[] = {
      {{"--help"}, true, 0, "", usage_line, ""},
      {{"-h"}, true, 0, "", usage_line, ""},
      {{"p2.in", "--help"}, true, 0, "", usage_line, ""},
      // The version of the project (CMakeLists.txt).
      {{"--version"}, true, 0, std::string("Tavelin's Machine ") + TAVELIN_PROJECT_VERSION + "\n", "", ""},
      {{"p2.in"}, false, 1, no_display, "", ""},
      // A first word that names a file is the data file, whatever letter it begins with ...
      {{"p2.in", "phased.out_1"}, true, 1, "", read, "Patterson shown. Contours every 4% of origin peak."},
      {{"2", "phased.out_1"}, true, 1, "", read, ""},
      // ... and P, Patterson and 2 keep their meaning where no such file is.
      {{"P", "p2.in", "phased.out_1"}, true, 1, "", read, ""},
      {{"Pdata", "phased.out_1"}, true, 1, "", read, ""},
      {{"Patterson", "p2.in"}, true, 1, "", "Patterson shown. Patterson contour set shown.", ""},
  };
  for (const Case &c : cases) {
    std::string label;
    for (const std::string &a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    RunOptions o;
    o.dir = dir;
    o.args = c.args;
    o.headless = c.headless;
    if (!c.headless) {
      o.no_script = true;
      o.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
    }
    o.timeout_seconds = 60;
    const RunResult r = run_tavelin(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status);
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.line.empty()) {
      EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), c.line), r.lines.end()) << r.out;
    }
    if (!c.not_line.empty()) {
      EXPECT_EQ(std::find(r.lines.begin(), r.lines.end(), c.not_line), r.lines.end()) << r.out;
    }
  }
}

// --help begins with the usage lines and then names every form of the command line and the environment
// settings that run the program without a display.
TEST(StartupCommandLine, HelpNamesEveryForm) {
  RunOptions o;
  o.args = {"--help"};
  o.no_script = true;
  o.timeout_seconds = 20;
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(usage_text(), 0), 0u) << r.out;
  for (const char *form : {"(none)", "tavelin.in", "P data.in", "2 data.in", "data.in phased.out_N", "crystal.mtz",
                           "data.hkl", ".fcf", "data.cif", "[low] [high]", "--answers FILE", "--help, -h",
                           "--version", "TAVELIN_HEADLESS=1", "TAVELIN_SCRIPT=FILE"})
    EXPECT_NE(r.out.find(form), std::string::npos) << form << " not in:\n" << r.out;
  EXPECT_EQ(r.err, "");
}

// A display that is named but cannot be opened: the old refusal, a line naming the display and how to run
// without one, and nothing from the libraries below on standard error.
TEST(StartupCommandLine, ADisplayThatCannotBeOpenedIsNamed) {
  RunOptions o;
  o.dir = make_temp_dir("display");
  write_file(o.dir + "/p2.in", read_file(source_path("examples/p2.in")));
  o.args = {"p2.in"};
  o.headless = false;
  o.no_script = true;
  // No X server listens on display 97 here; XDG_RUNTIME_DIR unset is what made Wayland's library speak.
  o.env = {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"XDG_RUNTIME_DIR", ""}};
  o.timeout_seconds = 30;
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "No more windows available ? Aborting.\n"
            "The display (DISPLAY=:97) cannot be opened. To run without one, set TAVELIN_HEADLESS=1 (and "
            "TAVELIN_SCRIPT=FILE for the input).\n");
  EXPECT_EQ(r.err, "");
}

TEST(StartupFiles, BadFilesEndWithTheirMessage) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>((state >> 16) & 0xff);
  }
  struct Case {
    const char *name;
    std::string content;
    std::string message;
    std::string before;  // the line just before the message: where the file was refused, if anywhere
  } cases[] = {
      {"empty", "", "First line should be CELL a b gamma", ""},
      {"header 1 short", "CELL 10 x 90\nSYMM 2\n1 0 5 1\n", "First line should be CELL a b gamma",
       "Line 1: CELL 10 x 90"},
      {"fifth token", "CELL 10 10 100 7\nSYMM 2\n1 0 5 1\n", "First line should be CELL a b gamma",
       "Line 1: CELL 10 10 100 7"},
      {"header 1 keyword", "FOO 7.6 9.1 108\nSYMM 2\n1 0 5 1\n", "First line should be CELL a b gamma",
       "Line 1: FOO 7.6 9.1 108"},
      {"header 2 keyword", "CELL 7.6 9.1 108\nBAR 2\n1 0 5 1\n", "Second line should be SYMM group_number",
       "Line 2: BAR 2"},
      {"header 2 word", "CELL 10 10 100\nSYMM p2\n1 0 5 1\n", "Second line should be SYMM group_number",
       "Line 2: SYMM p2"},
      {"a negative", "CELL -10 10 100\nSYMM 2\n1 0 5 1\n", "Negative unit cell dimensions. Aborting.", ""},
      {"b zero", "CELL 10 0 100\nSYMM 2\n1 0 5 1\n", "Negative unit cell dimensions. Aborting.", ""},
      {"radians", "CELL 10 10 3.0\nSYMM 2\n1 0 5 1\n", "The gamma angle must be in degrees.", ""},
      {"180", "CELL 10 10 180\nSYMM 2\n1 0 5 1\n", "The gamma angle must be in degrees.", ""},
      {"group 0", "CELL 10 10 100\nSYMM 0\n1 0 5 1\n", "Plane group number should be between 1 and 17.", ""},
      {"group 18", "CELL 10 10 100\nSYMM 18\n1 0 5 1\n", "Plane group number should be between 1 and 17.", ""},
      {"group huge", "CELL 10 10 100\nSYMM 99999999999999999999\n1 0 5 1\n",
       "Plane group number should be between 1 and 17.", ""},
      {"p2 acute", "CELL 10 10 89.9\nSYMM 2\n1 0 5 1\n", "In p2 the gamma angle should be >=90.0", ""},
      {"b thin", "CELL 100 1e-6 120\nSYMM 2\n1 0 5 1\n", "Cell lengths must lie between 0.5 and 10000 A. Aborting.",
       "Line 1: CELL 100 1e-6 120"},
      {"a wide", "CELL 1e9 9.1 108\nSYMM 2\n1 0 5 1\n", "Cell lengths must lie between 0.5 and 10000 A. Aborting.",
       ""},
      {"a tiny", "CELL 1e-30 9.1 108\nSYMM 2\n1 0 5 1\n", "Cell lengths must lie between 0.5 and 10000 A. Aborting.",
       ""},
      {"gamma flat", "CELL 10 10 3.5\nSYMM 6\n1 0 5 1\n", "The gamma angle must be at least 20 degrees. Aborting.", ""},
      {"1.9995", "CELL 10 10 90\nSYMM 6\n1 0 5 1\n1.9995 0 5 1\n", "Non-integer Miller indeces. Aborting.",
       "Line 4: 1.9995 0 5 1"},
      {"nan cell", "CELL nan 10 90\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"inf gamma", "CELL 10 10 inf\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"overflowing cell", "CELL 1e999 10 90\nSYMM 6\n1 0 5 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"nan index", "CELL 10 10 90\nSYMM 6\n1 0 5 1\nnan 0 5 1\n", "Non-finite number in the input file. Aborting.",
       "Line 4: nan 0 5 1"},
      {"inf F", "CELL 10 10 90\nSYMM 6\n1 0 -inf 1\n", "Non-finite number in the input file. Aborting.", ""},
      {"huge F", "CELL 10 10 90\nSYMM 6\n1 0 5 1\n2 0 3e19 1\n", "|F| above 1e16 is too large. Aborting.",
       "Line 4: 2 0 3e19 1"},
      {"huge index", "CELL 10 10 90\nSYMM 6\n1e20 0 5 1\n", "Miller index too large. Aborting.", ""},
      {"missing sigma", "CELL 7.6 9.1 108\nSYMM 2\n1 0 5 1\n0 2 8\n1 7 1 1\n",
       "Reflection lines should be h k |F| sigma(F). Aborting.", "Line 4: 0 2 8"},
      {"word", "CELL 10 10 90\nSYMM 6\n1 0 5 1\nx 0 6 1\n3 0 7 1\n",
       "Reflection lines should be h k |F| sigma(F). Aborting.", "Line 4: x 0 6 1"},
      {"F(000)", "CELL 10 10 100\nSYMM 2\n1 0 5 1\n0 0 700 1\n",
       "0 0 is F(000), set on the lattice panel. Aborting.", "Line 4: 0 0 700 1"},
      {"negative sigma", "CELL 10 10 100\nSYMM 2\n1 0 5 -1\n", "Negative sigma(F). Aborting.", "Line 3: 1 0 5 -1"},
      {"Friedel mate", "CELL 10 10 100\nSYMM 2\n1 2 5 1\n3 0 4 1\n-1 -2 9 1\n",
       "Same reflection as line 3 with another |F|. Aborting.", "Line 5: -1 -2 9 1"},
      {"p2 2000", reflections(2, 2000, "CELL 10 10 100"), "Exceeded maximum number of reflections. Aborting.", ""},
      {"p6m 334", reflections(17, 334, "CELL 10 10 120"), "Exceeded maximum number of reflections. Aborting.", ""},
      {"no reflections", "CELL 10 10 90\nSYMM 6\n", "max(|F|) is less than 0.01. Aborting.", ""},
      {"tiny amplitudes", "CELL 10 10 90\nSYMM 6\n1 0 0.01 1\n2 0 0.005 1\n", "Average |F| is less than 0.01. Aborting.",
       ""},
      {"p3", reflections(13, 3, "CELL 10 10 120"), "Unknown plane group. Aborting.",
       "<|F|>=  10.00, max(|F|)=  10.00"},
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
      EXPECT_EQ(r.lines[r.lines.size() - 2], c.before);
    }
  }
}

// Warnings and merged repeats are shown after the reading line, and the program goes on to the map.
// (The table limits of 1999 and 333 distinct reflections are checked on the reader itself, without
// planning the large grids they need.)
TEST(StartupFiles, WarningsAndMergesGoOn) {
  const RunResult r = run_on(
      "CELL 10 10 89.9\nSYMM 6\n"
      "2.0005 -2.0005 5 1\n"
      "1 0 5 1\n"
      "-1 0 5 1\n");
  EXPECT_EQ(r.status, 1);  // ended by ESC from the used-up script
  ASSERT_GE(r.lines.size(), 13u) << r.out;
  EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 6, r.lines.begin() + 13),
            (std::vector<std::string>{"Input file is present.  Reading ...", "Warning: pmm needs gamma = 90 degrees.",
                                      "Line 5: -1 0, same reflection as line 4, merged.",
                                      "Plane group  6, a= 10.00, b= 10.00, gamma= 89.90", "2 reflections read in.",
                                      "<|F|>=   5.00, max(|F|)=   5.00", "Origin fixing in pmm : oe-oo, eo-oo, or eo-oe"}));
  EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Patterson shown. Contours every 4% of origin peak."),
            r.lines.end());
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
  ASSERT_GE(r.lines.end() - prompt, 27);
  EXPECT_EQ(*(prompt - 22), "*************************************************");
  EXPECT_EQ(*(prompt - 21), "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(*(prompt + 1), "ESC or any key closes this page");
  EXPECT_EQ(*(prompt + 3), "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(*(prompt + 16), "*** More keys ***********************************");
  EXPECT_EQ(*(prompt + 26), "ESC or any key closes this page");
  // The SPACE that turned the page did not reach the permutation switch.
  EXPECT_EQ(std::find(r.lines.begin(), r.lines.end(), "* You have entered the permutation mode :       *"),
            r.lines.end());
}
