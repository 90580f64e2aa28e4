// Reading the reflection file into the table: stored values, statistics and the lines shown.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <string>              // for std::string
#include "core/planegroups.h"  // for fill_group_table
#include "core/reader.h"      // for read_reflection_file, open_input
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
  EXPECT_FLOAT_EQ(gamma_real, 105.0f);  // still degrees until the geometry is computed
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

TEST(Reader, StopsQuietlyAtTheFirstIncompleteGroup) {
  struct Case {
    const char *reflections;
    int count;
  } cases[] = {
      {"1 0 5 1\n2 0 6 1\n3 0 7\n", 2},           // cut short at the end
      {"1 0 5 1\nx 0 6 1\n3 0 7 1\n", 1},         // a word ends the reflections
      {"1 0 5 1 2 0 6 1 3 0 7 1", 3},             // line ends do not matter
      {"1 0 5 1\n2 0 6 1 ; 3 0 7 1\n", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reflections);
    read_text(std::string("CELL 10 10 90\nSYMM 6\n") + c.reflections);
    EXPECT_EQ(nof_refl, c.count);
    EXPECT_EQ(refl[c.count].h, 0.0f);  // the record after the last stays untouched
    EXPECT_EQ(refl[c.count].sigF, 0.0f);
  }
}

TEST(Reader, HeaderWordsMayBeOfAnyLength) {
  const std::string word(100000, 'C');
  read_text(word + " 10 10 90\n" + word + " 6\n1 0 5 1\n");
  EXPECT_EQ(plane_group, 6);
  EXPECT_EQ(nof_refl, 1);
}

TEST(Reader, DirectoryIsNotAnInputFile) {
  EXPECT_EQ(open_input(make_temp_dir("reader").c_str()), nullptr);
  EXPECT_EQ(open_input("/nonexistent/file.in"), nullptr);
}
