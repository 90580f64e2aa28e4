// The phase list and the maximum-entropy input of an output request, the counter, and failed files.
#include <gtest/gtest.h>
#include <unistd.h>    // for rmdir, symlink, unlink
#include <cmath>       // for M_PI
#include <filesystem>  // for std::filesystem::exists, file_size
#include <string>      // for std::string, std::to_string
#include <vector>      // for std::vector
#include "core/state.h"      // for FILE_COUNT, gamma_real, refl
#include "output/output.h"   // for write_out
#include "output_fixture.h"  // for OutputTest, TestReflection
#include "support/run.h"     // for read_file

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST_F(OutputTest, SignedP2ReflectionsGiveTwoLinesEachInBothFiles) {
  gamma_real = static_cast<float>(120 * M_PI / 180);
  set_p2({{3, -2, 123.4567f, 4.5f, -1}, {1, 0, 50.0f, 2.0f, 0}, {2, 5, 77.7f, 1.25f, +1}});
  write_out();

  EXPECT_EQ(lines_of("phased.out_1"), (Lines{
                                          "    3    -2         123.457      4.50    180.00",
                                          "    2     5          77.700      1.25      0.00",
                                          "   -3     2         123.457      4.50    180.00",
                                          "   -2    -5          77.700      1.25      0.00",
                                      }));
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
    std::string n = std::to_string(FILE_COUNT);
    set_p2({c.r});
    write_out();
    Lines phase = lines_of("phased.out_" + n), maxent = lines_of("MAXENT_" + n + ".in");
    ASSERT_EQ(phase.size(), 2u) << c.phase_line;
    ASSERT_EQ(maxent.size(), 3u) << c.maxent_line;
    EXPECT_EQ(phase[0], c.phase_line);
    EXPECT_EQ(maxent[1], c.maxent_line);
  }
}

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
  set_p2({{3, -2, 123.4567f, 4.5f, +1}});
  FILE_COUNT = 3;
  ASSERT_EQ(rmdir(dir_.c_str()), 0);
  testing::internal::CaptureStdout();
  write_out();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(FILE_COUNT, 4);
  EXPECT_NE(out.find("Can not write phased.out_3."), std::string::npos) << out;
  EXPECT_NE(out.find("Can not write MAXENT_3.in."), std::string::npos) << out;
  EXPECT_NE(out.find("Can not write tavelin.ps_3."), std::string::npos) << out;
}

// A full disk shows only when the data are flushed; /dev/full fails every write, for root too.
TEST_F(OutputTest, AFullDiskIsReportedAndTheOtherFilesAndEarlierSetsStay) {
  set_p2({{3, -2, 123.4567f, 4.5f, +1}});
  write_out();
  std::string earlier = read_file(dir_ + "/phased.out_1");
  ASSERT_EQ(symlink("/dev/full", "phased.out_2"), 0);
  ASSERT_EQ(symlink("/dev/full", "tavelin.ps_2"), 0);
  testing::internal::CaptureStdout();
  write_out();
  std::string out = testing::internal::GetCapturedStdout();
  unlink("phased.out_2");
  unlink("tavelin.ps_2");

  EXPECT_EQ(lines_of("MAXENT_2.in").size(), 3u);
  EXPECT_EQ(read_file(dir_ + "/phased.out_1"), earlier);
  EXPECT_EQ(FILE_COUNT, 3);
  EXPECT_NE(out.find("Can not write phased.out_2."), std::string::npos) << out;
  EXPECT_NE(out.find("Can not write tavelin.ps_2."), std::string::npos) << out;
  EXPECT_EQ(out.find("MAXENT_2.in"), std::string::npos) << out;
}
