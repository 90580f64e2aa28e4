// Reading the reflection file into the table: stored values, statistics and the lines shown.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <sys/stat.h>          // for mkfifo
#include <unistd.h>            // for close
#include <cstdio>              // for freopen
#include <cstdlib>             // for exit
#include <string>              // for std::string
#include "core/planegroups.h"  // for fill_group_table
#include "core/files.h"             // for open_regular
#include "core/reader.h"            // for read_reflection_file
#include "core/reflection_file.h"   // for parse_reflection_file, ReflectionFileResult
#include "core/state.h"        // for init_state, refl and the statistics
#include "support/run.h"       // for make_temp_dir, write_file, split_lines
#include "core_fixture.h"  // for fresh_headless_state

namespace {

// Reads content as the input file and returns what went to standard output.
std::string read_text(const std::string &content, bool default_name = false) {
  fresh_headless_state();
  fill_group_table();
  const std::string path = make_temp_dir("reader") + "/data.in";
  write_file(path, content);
  testing::internal::CaptureStdout();
  read_reflection_file(path.c_str(), default_name);
  return testing::internal::GetCapturedStdout();
}

// As read_text, for a file that is refused: the fatal path ends the process, so it runs in a child.
std::string read_text_expecting_exit(const std::string &content) {
  const std::string dir = make_temp_dir("reader");
  const std::string path = dir + "/data.in", out_path = dir + "/out.txt";
  write_file(path, content);
  EXPECT_EXIT(
      {
        fresh_headless_state();
        fill_group_table();
        FILE *out = std::freopen(out_path.c_str(), "w", stdout);
        if (!out) std::exit(2);
        read_reflection_file(path.c_str(), false);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  return read_file(out_path);
}

}  // namespace

TEST(Reader, StoresReflectionsAndShowsStatistics) {
  const std::string out = read_text(
      "CELL 10.0 12.5 105.0\n"
      "SYMM 2\n"
      "  1   0   76.5   2.1\n"
      "  2  -1  -34.5   1.3\n");
  EXPECT_EQ(split_lines(out), (std::vector<std::string>{"Input file is present.  Reading ...",
                                                        "Plane group  2, a= 10.00, b= 12.50, gamma= 105.00",
                                                        "2 reflections read in.", "<|F|>=  55.50, max(|F|)=  76.50"}));
  EXPECT_EQ(plane_group, 2);
  EXPECT_FLOAT_EQ(a_real, 10.0f);
  EXPECT_FLOAT_EQ(b_real, 12.5f);
  EXPECT_FLOAT_EQ(gamma_degrees, 105.0f);
  EXPECT_EQ(nof_refl, 2);
  EXPECT_EQ(nof_refl_unique, 2);
  EXPECT_FLOAT_EQ(refl[1].h, 2.0f);
  EXPECT_FLOAT_EQ(refl[1].k, -1.0f);
  EXPECT_FLOAT_EQ(refl[1].F, 34.5f);  // a negative amplitude is kept as its absolute value
  EXPECT_FLOAT_EQ(refl[1].sigF, 1.3f);
  EXPECT_EQ(refl[1].phased, 0.0f);
  EXPECT_EQ(refl[1].sym_sign, 1.0f);
  EXPECT_FLOAT_EQ(average_Fo, 55.5f);
  EXPECT_FLOAT_EQ(max_Fo, 76.5f);
}

TEST(Reader, DefaultFileHasItsOwnWording) {
  const std::string out = read_text("CELL 10 10 90\nSYMM 6\n1 0 5 1\n", true);
  EXPECT_EQ(split_lines(out).front(), "File tavelin.in is present. Reading ...");
}

TEST(Reader, NearIntegerIndicesAreKeptAsRead) {
  read_text("CELL 10 10 90\nSYMM 6\n2.0005 -2.0005 5 1\n");
  EXPECT_EQ(refl[0].h, 2.0005f);
  EXPECT_EQ(refl[0].k, -2.0005f);
}

// The reader takes one reflection per line: a short line is no longer joined to the next one.
TEST(Reader, RefusedLineIsNamedBeforeTheMessage) {
  const std::string out = read_text_expecting_exit(
      "CELL 7.6 9.1 108\nSYMM 2\n1 0 5 1\n0 2 8\n1 7 1 1\n");
  EXPECT_EQ(split_lines(out), (std::vector<std::string>{"Input file is present.  Reading ...", "Line 4: 0 2 8",
                                                        "Reflection lines should be h k |F| sigma(F). Aborting."}));
}

TEST(Reader, NonRegularFilesAreNotInputFiles) {
  const std::string dir = make_temp_dir("reader");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  write_file(dir + "/data.in", "CELL 10 10 90\n");
  for (const std::string &name : {dir, dir + "/fifo", std::string("/dev/zero"), std::string("/nonexistent/file.in")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open_regular(name.c_str()), -1);  // returns at once: a FIFO without a writer does not block
  }
  const int fd = open_regular((dir + "/data.in").c_str());
  EXPECT_GE(fd, 0);
  close(fd);
}

namespace {

ReflectionFileResult parse(const std::string &content) {
  init_state();
  fill_group_table();
  return parse_reflection_file(content.data(), content.size());
}

}  // namespace

// Every refused line with its number and the reason; the Parts' texts where they describe the input.
TEST(ReflectionFile, RefusalsNameTheLineAndTheReason) {
  const std::string cell = "CELL 10 10 90\nSYMM 6\n";
  struct Case {
    std::string content;
    int line;
    const char *text;
    const char *message;
  } cases[] = {
      {"", 0, "", "First line should be CELL a b gamma"},
      {"\n  \n", 0, "", "First line should be CELL a b gamma"},
      {"FOO 7.6 9.1 108\nSYMM 2\n1 0 5 1\n", 1, "FOO 7.6 9.1 108", "First line should be CELL a b gamma"},
      {"CELL 10 10 100 7\nSYMM 2\n", 1, "CELL 10 10 100 7", "First line should be CELL a b gamma"},
      {"\nCELL 10 x 90\n", 2, "CELL 10 x 90", "First line should be CELL a b gamma"},
      {"CELL 7.6 9.1 108\nBAR 2\n1 0 5 1\n", 2, "BAR 2", "Second line should be SYMM group_number"},
      {"CELL 7.6 9.1 108\nSYMM 2.5\n", 2, "SYMM 2.5", "Second line should be SYMM group_number"},
      {"CELL 7.6 9.1 108\n", 0, "", "Second line should be SYMM group_number"},
      {"CELL 10 10 90\nSYMM 99999999999999999999\n", 2, "SYMM 99999999999999999999",
       "Plane group number should be between 1 and 17."},
      {"CELL -10 10 100\nSYMM 2\n", 1, "CELL -10 10 100", "Negative unit cell dimensions. Aborting."},
      {"CELL 10 10 3.0\nSYMM 2\n", 1, "CELL 10 10 3.0", "The gamma angle must be in degrees."},
      {"CELL 10 10 89.9\nSYMM 2\n", 1, "CELL 10 10 89.9", "In p2 the gamma angle should be >=90.0"},
      {"CELL 10 10 10\nSYMM 2\n", 1, "CELL 10 10 10", "In p2 the gamma angle should be >=90.0"},
      // Cells too thin, too wide or too flat to draw.
      {"CELL 100 1e-6 120\nSYMM 2\n", 1, "CELL 100 1e-6 120", "Cell lengths must lie between 0.5 and 10000 A. Aborting."},
      {"CELL 1e9 9.1 108\nSYMM 2\n", 1, "CELL 1e9 9.1 108", "Cell lengths must lie between 0.5 and 10000 A. Aborting."},
      {"CELL 0.49 9.1 108\nSYMM 2\n", 1, "CELL 0.49 9.1 108", "Cell lengths must lie between 0.5 and 10000 A. Aborting."},
      {"CELL 10 10000.5 108\nSYMM 2\n", 1, "CELL 10 10000.5 108", "Cell lengths must lie between 0.5 and 10000 A. Aborting."},
      {"CELL 10 10 19.9\nSYMM 6\n", 1, "CELL 10 10 19.9", "The gamma angle must be at least 20 degrees. Aborting."},
      {"CELL 1e39 10 90\nSYMM 6\n", 1, "CELL 1e39 10 90", "Non-finite number in the input file. Aborting."},
      // Reflection lines.
      {cell + "1 0 5 1\n\n0 2 8\n", 5, "0 2 8", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + "1 0 5 1 2 0 6 1\n", 3, "1 0 5 1 2 0 6 1", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + "1 0 5 1\nx 0 6 1\n", 4, "x 0 6 1", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + "1 0 5 1\nEND\n", 4, "END", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + "1 0 5 1\n2 0 6 1 ; 3\n", 4, "2 0 6 1 ; 3", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + std::string("1 0 5\0 1\n", 9), 3, "1 0 5? 1", "Reflection lines should be h k |F| sigma(F). Aborting."},
      {cell + "1 0 nan 1\n", 3, "1 0 nan 1", "Non-finite number in the input file. Aborting."},
      {cell + "1 0 5 inf\n", 3, "1 0 5 inf", "Non-finite number in the input file. Aborting."},
      {cell + "1 0 5e38 1\n", 3, "1 0 5e38 1", "Non-finite number in the input file. Aborting."},
      {cell + "1 0 5 1\n1.9995 0 5 1\n", 4, "1.9995 0 5 1", "Non-integer Miller indeces. Aborting."},
      {cell + "1e20 0 5 1\n", 3, "1e20 0 5 1", "Miller index too large. Aborting."},
      {cell + "1 0 5 1\n0 0 50 1\n", 4, "0 0 50 1", "0 0 is F(000), set on the lattice panel. Aborting."},
      {cell + "0.0004 -0.0002 50 1\n", 3, "0.0004 -0.0002 50 1", "0 0 is F(000), set on the lattice panel. Aborting."},
      // |F| whose square, summed over a full table, would leave float range (3.4e38).
      {cell + "1 0 2e19 1\n", 3, "1 0 2e19 1", "|F| above 1e16 is too large. Aborting."},
      {cell + "1 0 -1.1e16 1\n", 3, "1 0 -1.1e16 1", "|F| above 1e16 is too large. Aborting."},
      {cell + "1 0 5 -0.5\n", 3, "1 0 5 -0.5", "Negative sigma(F). Aborting."},
      // The same reflection again, as itself, its Friedel mate or a symmetry copy, with another |F|.
      {cell + "1 2 5 1\n1 2 7 1\n", 4, "1 2 7 1", "Same reflection as line 3 with another |F|. Aborting."},
      {cell + "1 2 5 1\n-1 -2 5.5 1\n", 4, "-1 -2 5.5 1", "Same reflection as line 3 with another |F|. Aborting."},
      {cell + "1 2 5 1\n3 1 8 1\n1 -2 4 1\n", 5, "1 -2 4 1", "Same reflection as line 3 with another |F|. Aborting."},
      // Statistics of the whole file.
      {cell, 0, "", "max(|F|) is less than 0.01. Aborting."},
      {cell + "1 0 0.01 1\n2 0 0.005 1\n", 0, "", "Average |F| is less than 0.01. Aborting."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    const ReflectionFileResult r = parse(c.content);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(ReflectionFile, LongLinesAreShortenedAndMadePrintable) {
  const ReflectionFileResult r = parse("CELL 10 10 90\nSYMM 6\n1 0 5 1 \x01\xff" + std::string(100, 'x') + "\n");
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.text, "1 0 5 1 ??" + std::string(30, 'x') + "...");  // the first 40 characters
}

TEST(ReflectionFile, HeaderKeywordsInAnyCaseAndTheConversionsSymmetry) {
  for (const char *header : {"CELL 10 10 90\nSYMM 6\n", "cell 10 10 90\nsymm 6\n", "CELL 10 10 90\nSYMMETRY 6\n",
                             "\r\n  CELL\t10 10 90\r\n\r\nSYMM 6\r\n"}) {
    SCOPED_TRACE(header);
    const ReflectionFileResult r = parse(std::string(header) + "1 0 5 1\r\n\n2 1 6 1\n");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(plane_group, 6);
    EXPECT_EQ(nof_refl, 2);
  }
}

// Lattice conditions: a = b in the square and hexagonal groups, gamma 90 in the rectangular and
// square ones, gamma 120 in the hexagonal ones. The data are still read.
TEST(ReflectionFile, CellsThatDoNotFitTheLatticeGetAWarning) {
  struct Case {
    const char *cell;
    int group;
    const char *warning;  // empty: none
  } cases[] = {
      {"10 10 105", 6, "Warning: pmm needs gamma = 90 degrees."},
      {"10 12 90", 6, ""},
      {"10 12 90.005", 9, ""},
      {"10 12 90.5", 8, "Warning: pgg needs gamma = 90 degrees."},
      {"10 11 90", 10, "Warning: p4 needs a = b and gamma = 90 degrees."},
      {"10 10 95", 11, "Warning: p4m needs a = b and gamma = 90 degrees."},
      {"10 10.005 90", 12, ""},
      {"10 10 90", 16, "Warning: p6 needs a = b and gamma = 120 degrees."},
      {"10 11 120", 17, "Warning: p6m needs a = b and gamma = 120 degrees."},
      {"10 10 120", 17, ""},
      {"10 11 100", 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cell);
    const ReflectionFileResult r =
        parse(std::string("CELL ") + c.cell + "\nSYMM " + std::to_string(c.group) + "\n2 0 5 1\n");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.notes, std::string(c.warning).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.warning});
  }
}

// A repeat with the same |F| (to the file's precision) is merged into the first: one record, one
// note naming both lines. In pmg (2, 1) and (2, -1) are symmetry copies of each other.
TEST(ReflectionFile, RepeatsWithTheSameAmplitudeAreMerged) {
  const ReflectionFileResult r = parse(
      "CELL 10 12 90\nSYMM 7\n"
      "2 1 50 1\n"
      "4 0 20 1\n"
      "2 1 50.04 2\n"
      "-2 -1 50 1\n"
      "2 -1 49.96 1\n"
      "-4 0 20 1\n"
      "1 1 10 1\n");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         "Line 5: 2 1, same reflection as line 3, merged.",
                         "Line 6: -2 -1, same reflection as line 3, merged.",
                         "Line 7: 2 -1, same reflection as line 3, merged.",
                         "Line 8: -4 0, same reflection as line 4, merged.",
                     }));
  ASSERT_EQ(nof_refl, 3);
  EXPECT_EQ(refl[0].F, 50.0f);  // the first line's values are kept
  EXPECT_EQ(refl[0].sigF, 1.0f);
  EXPECT_EQ(refl[2].h, 1.0f);
  EXPECT_FLOAT_EQ(average_Fo, 80.0f / 3);
}

// Systematically absent reflections are left out with one line: how many, and the largest |F|/sigma(F)
// among them (a measured absence is noise). The ratios here are worked by hand; sigma(F) 0 gives "inf".
TEST(ReflectionFile, AbsencesAreLeftOutWithOneLine) {
  const struct {
    const char *data;
    int kept;
    const char *note;
  } cases[] = {
      // pgg: 1 0 (|F|/sigma 8 / 2 = 4) and 0 3 (3 / 2 = 1.5) are absent, 2 0 and 1 1 are not.
      {"CELL 10 12 90\nSYMM 8\n1 0 8 2\n2 0 10 1\n0 3 3 2\n1 1 5 1\n", 2, "2 absences left out, max |F|/sigma(F) 4"},
      // pmg: h 0 with h odd only; 0 1 stays.
      {"CELL 10 12 90\nSYMM 7\n-3 0 2.5 2\n0 1 10 1\n2 1 5 1\n", 2, "1 absence left out, max |F|/sigma(F) 1.25"},
      // p4g: 0 k with k odd, with sigma(F) 0.
      {"CELL 10 10 90\nSYMM 12\n0 5 7 0\n2 1 5 1\n", 1, "1 absence left out, max |F|/sigma(F) inf"},
      // cmm's cell is centred: h + k odd.
      {"CELL 10 12 90\nSYMM 9\n2 1 6 3\n1 1 5 1\n", 1, "1 absence left out, max |F|/sigma(F) 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data);
    const ReflectionFileResult r = parse(c.data);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.notes, std::vector<std::string>{c.note});
    EXPECT_EQ(nof_refl, c.kept);
  }
}

TEST(ReflectionFile, ManyRepeatsAreCountedAfterTheFirstTen) {
  std::string content = "CELL 10 10 100\nSYMM 2\n1 0 5 1\n";
  for (int i = 0; i < 25; ++i) content += "-1 0 5 1\n";
  const ReflectionFileResult r = parse(content);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.notes.size(), 11u);
  EXPECT_EQ(r.notes[9], "Line 13: -1 0, same reflection as line 3, merged.");
  EXPECT_EQ(r.notes[10], "15 more repeated reflections merged.");
  EXPECT_EQ(nof_refl, 1);
}

// The table holds (m + 1) n + 1 records: 1999 distinct reflections in p2, 333 in p6m.
TEST(ReflectionFile, TableLimitCountsDistinctReflections) {
  struct Case {
    int group, count;
    bool ok;
  } cases[] = {{2, 1999, true}, {2, 2000, false}, {17, 333, true}, {17, 334, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    std::string content = std::string("CELL 10 10 ") + (c.group == 2 ? "100" : "120") + "\nSYMM " +
                          std::to_string(c.group) + "\n";
    // p2: h > 0 never meets its Friedel mate. p6m: 0 <= k <= h is the 30-degree wedge that holds one
    // reflection of each set of twelve (six on the mirrors).
    int n = 0;
    for (int h = 1; n < c.count; ++h)
      for (int k = c.group == 2 ? -h : 0; k <= h && n < c.count; ++k, ++n)
        content += std::to_string(h) + " " + std::to_string(k) + " 10 1\n";
    const ReflectionFileResult r = parse(content);
    EXPECT_EQ(r.ok, c.ok) << r.message;
    EXPECT_EQ(r.message, c.ok ? "" : "Exceeded maximum number of reflections. Aborting.");
    EXPECT_EQ(nof_refl_unique, c.ok ? c.count : 0);
  }
}
