// The phase list and the maximum-entropy input of an output request, the counter, and failed files.
#include <gtest/gtest.h>
#include <sys/stat.h>  // for umask
#include <unistd.h>    // for rmdir, symlink
#include <algorithm>   // for std::sort
#include <cmath>       // for M_PI
#include <filesystem>  // for std::filesystem::exists, file_size
#include <string>      // for std::string, std::to_string
#include <vector>      // for std::vector
#include "core/state.h"      // for FILE_COUNT, gamma_real, refl
#include "output/output.h"   // for write_out
#include "output_fixture.h"  // for OutputTest, TestReflection
#include "support/run.h"     // for read_file, write_file, split_lines

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each reflection with a nonzero sign gives two lines: itself, then after all such reflections,
// its mate with both indices negated, in the same order. Sign -1 is written as phase 180 and +1 as
// 0. Reflections with sign 0 are left out.
TEST_F(OutputTest, SignedP2ReflectionsGiveTwoLinesEachInBothFiles) {
  // The MAXENT header carries this angle back in degrees as its sixth field. It was converted
  // through a float, so it reads 120.000003 rather than 120.
  gamma_real = static_cast<float>(120 * M_PI / 180);
  set_p2({{3, -2, 123.4567f, 4.5f, -1}, {1, 0, 50.0f, 2.0f, 0}, {2, 5, 77.7f, 1.25f, +1}});
  // One request writes the set numbered by the counter's current value, here 1, and moves the
  // counter to 2.
  write_out();

  EXPECT_EQ(lines_of("phased.out_1"), (Lines{
                                          "    3    -2         123.457      4.50    180.00",
                                          "    2     5          77.700      1.25      0.00",
                                          "   -3     2         123.457      4.50    180.00",
                                          "   -2    -5          77.700      1.25      0.00",
                                      }));
  // The MAXENT lines are the phase lines with a 0 column inserted between h and k, placed after
  // one header line.
  EXPECT_EQ(lines_of("MAXENT_1.in"), (Lines{
                                         "AUTO 10.000000 10 12.500000 90.0 120.000003 90.0  1",
                                         "    3  0    -2         123.457      4.50    180.00",
                                         "    2  0     5          77.700      1.25      0.00",
                                         "   -3  0     2         123.457      4.50    180.00",
                                         "   -2  0    -5          77.700      1.25      0.00",
                                     }));
  EXPECT_TRUE(fs::exists(dir_ + "/tavelin.ps_1"));
  EXPECT_EQ(FILE_COUNT, 2);
}

// Each case checks only the first phase line and the first MAXENT entry. The -3.0004 case shows
// that indices are rounded to the nearest integer before printing.
TEST_F(OutputTest, LineFormatsKeepTheirFieldsAndWidenForLargeNumbers) {
  struct Case {
    TestReflection r;
    const char *phase_line;
    const char *maxent_line;
  };
  const Case cases[] = {
      {{3, -2, 123.4567f, 4.5f, -1},
       "    3    -2         123.457      4.50    180.00",
       "    3  0    -2         123.457      4.50    180.00"},
      // A signed zero amplitude has phase 0.
      {{4, 1, 0.0f, 0.5f, +1},
       "    4     1           0.000      0.50      0.00",
       "    4  0     1           0.000      0.50      0.00"},
      // Field widths are minimum widths.
      {{1000, -1000, 1.0e7f, 12.25f, +1},
       "  1000  -1000     10000000.000     12.25      0.00",
       "  1000  0  -1000     10000000.000     12.25      0.00"},
      // Indices as read may lie a little off the integer.
      {{-3.0004f, 2.0006f, 9.5f, 0.25f, -1},
       "   -3     2           9.500      0.25    180.00",
       "   -3  0     2           9.500      0.25    180.00"},
  };
  for (const Case &c : cases) {
    // The set number is read before write_out, because write_out advances the counter and each
    // case lands in a fresh set.
    std::string n = std::to_string(FILE_COUNT);
    set_p2({c.r});
    write_out();
    Lines phase = lines_of("phased.out_" + n), maxent = lines_of("MAXENT_" + n + ".in");
    // One signed reflection gives two phase lines (itself and its mate) and three MAXENT lines
    // (the header plus those two).
    ASSERT_EQ(phase.size(), 2u) << c.phase_line;
    ASSERT_EQ(maxent.size(), 3u) << c.maxent_line;
    EXPECT_EQ(phase[0], c.phase_line);
    EXPECT_EQ(maxent[1], c.maxent_line);
  }
}

// Even with nothing signed, all three files are created. The phase list is empty and the MAXENT
// file is its header alone, with gamma at 90.
TEST_F(OutputTest, NoSignedReflectionGivesEmptyListAndHeaderOnly) {
  set_p2({{3, -2, 123.4567f, 4.5f, 0}, {1, 0, 50.0f, 2.0f, 0}});
  write_out();
  ASSERT_TRUE(fs::exists(dir_ + "/phased.out_1"));
  EXPECT_EQ(fs::file_size(dir_ + "/phased.out_1"), 0u);
  EXPECT_EQ(read_file(dir_ + "/MAXENT_1.in"), "AUTO 10.000000 10 12.500000 90.0 90.000003 90.0  1\n");
  EXPECT_TRUE(fs::exists(dir_ + "/tavelin.ps_1"));
  EXPECT_EQ(FILE_COUNT, 2);
}

TEST_F(OutputTest, TwoRequestsWriteTwoNumberedSets) {
  set_p2({{3, -2, 123.4567f, 4.5f, +1}, {1, 0, 50.0f, 2.0f, 0}});
  write_out();
  // These changes between requests make the second set list two signed reflections: four phase
  // lines and five MAXENT lines. The first set is unaffected.
  refl[1].phased = refl[3].phased = 1.0f;
  refl[1].F = refl[3].F = -50.0f;
  write_out();
  EXPECT_EQ(FILE_COUNT, 3);
  EXPECT_EQ(lines_of("phased.out_1").size(), 2u);
  EXPECT_EQ(lines_of("MAXENT_1.in").size(), 3u);
  EXPECT_EQ(lines_of("phased.out_2").size(), 4u);
  EXPECT_EQ(lines_of("MAXENT_2.in").size(), 5u);
  EXPECT_TRUE(fs::exists(dir_ + "/tavelin.ps_1"));
  EXPECT_TRUE(fs::exists(dir_ + "/tavelin.ps_2"));
}

// A working directory that no longer exists: nothing can be created there, not even by root.
TEST_F(OutputTest, FilesThatCannotBeCreatedAreReportedAndTheCounterAdvances) {
  // The symlinks later in this file use relative names, so the fixture works inside dir_. Removing
  // it leaves nothing to check or create in. Set 3 is therefore tried for all six files, and each
  // failure is printed with the system's error text.
  set_p2({{3, -2, 123.4567f, 4.5f, +1}});
  FILE_COUNT = 3;
  ASSERT_EQ(rmdir(dir_.c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(write_out());
  std::string out = testing::internal::GetCapturedStdout();
  // The counter still advances after a failed write, so a later request never retries set 3.
  EXPECT_EQ(FILE_COUNT, 4);
  EXPECT_EQ(split_lines(out), (Lines{"Can not write phased.out_3: No such file or directory.",
                                     "Can not write MAXENT_3.in: No such file or directory.",
                                     "Can not write tavelin.ps_3: No such file or directory.",
                                     "Can not write peaks_3.out: No such file or directory.",
                                     "Can not write tavelin_3.pdf: No such file or directory.",
                                     "Can not write tavelin_3.svg: No such file or directory."}));
}

// A set number is used only when none of its six files exists, not even as a dangling link; the
// files of earlier sets and runs are left as they are.
TEST_F(OutputTest, NumberingSkipsEverySetThatHasAFile) {
  // Sets 1 to 6 and 8 each already have one file; two of them are links to nothing. The first
  // request must take 7 and the second must skip 8 and take 9.
  set_p2({{3, -2, 123.4567f, 4.5f, +1}});
  write_file(dir_ + "/phased.out_1", "earlier run\n");
  write_file(dir_ + "/tavelin.ps_2", "%!PS earlier page\nshowpage\n");
  ASSERT_EQ(symlink("nowhere", "MAXENT_3.in"), 0);
  write_file(dir_ + "/peaks_4.out", "earlier peaks\n");
  write_file(dir_ + "/tavelin_5.pdf", "earlier PDF\n");
  ASSERT_EQ(symlink("nowhere", "tavelin_6.svg"), 0);
  write_file(dir_ + "/MAXENT_8.in", "later\n");
  testing::internal::CaptureStdout();
  // Each successful request prints two lines naming its six files, in the same order as the
  // failure reports.
  EXPECT_TRUE(write_out());
  EXPECT_TRUE(write_out());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(split_lines(out), (Lines{"Wrote phased.out_7, MAXENT_7.in, tavelin.ps_7.",
                                     "Wrote peaks_7.out, tavelin_7.pdf, tavelin_7.svg.",
                                     "Wrote phased.out_9, MAXENT_9.in, tavelin.ps_9.",
                                     "Wrote peaks_9.out, tavelin_9.pdf, tavelin_9.svg."}));
  // The counter ends one past the last set used (9 + 1).
  EXPECT_EQ(FILE_COUNT, 10);
  EXPECT_EQ(read_file(dir_ + "/phased.out_1"), "earlier run\n");
  EXPECT_EQ(read_file(dir_ + "/tavelin.ps_2"), "%!PS earlier page\nshowpage\n");
  EXPECT_EQ(read_file(dir_ + "/peaks_4.out"), "earlier peaks\n");
  EXPECT_EQ(read_file(dir_ + "/tavelin_5.pdf"), "earlier PDF\n");
  EXPECT_EQ(read_file(dir_ + "/MAXENT_8.in"), "later\n");
  EXPECT_FALSE(fs::exists(dir_ + "/phased.out_8"));
  EXPECT_EQ(lines_of("phased.out_7").size(), 2u);
  // Nothing else is left behind: no temporary file of any write.
  std::vector<std::string> names;
  // Seven files were there before and two requests wrote six each, giving the 19 names expected.
  for (const auto &e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Lines{"MAXENT_3.in", "MAXENT_7.in", "MAXENT_8.in", "MAXENT_9.in", "peaks_4.out", "peaks_7.out",
                          "peaks_9.out", "phased.out_1", "phased.out_7", "phased.out_9", "tavelin.ps_2",
                          "tavelin.ps_7", "tavelin.ps_9", "tavelin_5.pdf", "tavelin_6.svg", "tavelin_7.pdf",
                          "tavelin_7.svg", "tavelin_9.pdf", "tavelin_9.svg"}));
}

// Output files get the usual permissions (0666 less the umask), like any file the program creates.
TEST_F(OutputTest, OutputFilesAreReadableByOthers) {
  set_p2({{3, -2, 123.4567f, 4.5f, +1}});
  // With umask 022, 0666 becomes 0644: owner read and write, group and others read. The old mask
  // is restored right after so other tests see the usual one.
  const mode_t old = umask(022);
  write_out();
  umask(old);
  for (const char *name : {"phased.out_1", "MAXENT_1.in", "tavelin.ps_1", "peaks_1.out", "tavelin_1.pdf", "tavelin_1.svg"})
    EXPECT_EQ(fs::status(dir_ + "/" + name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << name;
}
