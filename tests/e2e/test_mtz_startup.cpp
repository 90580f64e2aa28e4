// MTZ input on the command line: the argument forms, the conversion lines, and the run that follows.
#include <gtest/gtest.h>
#include "support/run.h"  // for run_tavelin, make_temp_dir, read_file
#include <cstdio>         // for popen, pclose, fputs
#include <filesystem>     // for exists
#include <ostream>         // for std::ostream, in PrintTo
#include <string>         // for std::string
#include <vector>         // for std::vector

namespace {

// Reflections along a at d = 8, 4 and 1.33, along c at d = 3, and one with k = 1.
const char *const LIMIT_ROWS = "5 0 0 10 1\n10 0 0 20 2\n30 0 0 30 3\n0 0 20 40 4\n1 1 1 50 5\n";

// A P21 file with the cell 40 50 60 90 90 90; columns as the fixture tool takes them.
void make_p21(const std::string &path, const char *rows = LIMIT_ROWS, const char *columns = "5") {
  const std::string command = std::string(TAVELIN_MTZ_FIXTURE) + " '" + path +
                              "' 4 40 50 60 90 90 90 " + columns + " >/dev/null";
  FILE *tool = popen(command.c_str(), "w");
  ASSERT_NE(tool, nullptr);
  std::fputs(rows, tool);
  ASSERT_EQ(pclose(tool), 0);
}

const char *const PREPARED =
    "\n\nA Tavelin-friendly ASCII file with the name \"from_mtz.in\" has been prepared.\n"
    "This will be used for all subsequent calculations ...\n\n\n\n";
// The reflections are written in the order of their indices.
const char *const HEADER = "CELL 40.000000 60.000000 90.000000\nSYMMETRY 2\n";
const char *const D8 = "   5   0       10.000      1.000\n";
const char *const D4 = "  10   0       20.000      2.000\n";
const char *const D1 = "  30   0       30.000      3.000\n";
const char *const D3 = "   0  20       40.000      4.000\n";

struct FormCase {
  const char *label;
  std::vector<std::string> args;  // the last one names the file
  std::string ascii;              // the whole of "from_mtz.in"
};
void PrintTo(const FormCase &c, std::ostream *os) { *os << c.label; }

class MtzArguments : public ::testing::TestWithParam<FormCase> {};

TEST_P(MtzArguments, SetTheLimitsOfTheConversion) {
  const FormCase &f = GetParam();
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/" + f.args.back());
  RunOptions options;
  options.dir = dir;
  options.args = f.args;
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.out.rfind("\n\n\n\nMTZ file defined on input. Attempting to interpret as such ...\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(PREPARED), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/from_mtz.in"), f.ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MtzArguments,
    ::testing::Values(FormCase{"no_limits", {"crystal.mtz"}, std::string(HEADER) + D3 + D8 + D4 + D1},
                      FormCase{"high", {"2", "crystal.mtz"}, std::string(HEADER) + D3 + D8 + D4},
                      FormCase{"low_high", {"6", "2", "crystal.Mtz"}, std::string(HEADER) + D3 + D4},
                      FormCase{"high_low", {"2", "6", "crystal.Mtz"}, std::string(HEADER) + D3 + D4}),
    [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.label); });

TEST(MtzStartup, FourArgumentsGiveTheUsageWithoutAConversion) {
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/crystal.mtz");
  RunOptions options;
  options.dir = dir;
  options.args = {"1", "2", "3", "crystal.mtz"};
  const RunResult r = run_tavelin(options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("MTZ file defined on input"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Usage : "), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/from_mtz.in"));
}

// Bad input through the real program: the message, status 1, and an earlier "from_mtz.in" untouched.
struct BadCase {
  const char *label;
  std::vector<std::string> args;
  const char *rows;     // of the P21 file crystal.mtz
  const char *columns;  // its columns, as the fixture tool takes them
  const char *record;   // a header record to put in place of the one that begins like it, or ""
  std::string message;
  bool converts;        // the conversion starts (else the usage text is all)
};
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.label; }

class MtzRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(MtzRefused, StopsWithItsMessageAndKeepsTheEarlierFile) {
  const BadCase &b = GetParam();
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/crystal.mtz", b.rows, b.columns);
  if (b.record[0] != '\0') {
    std::string bytes = read_file(dir + "/crystal.mtz");
    const std::string record(b.record);
    size_t at = bytes.find(record.substr(0, 5), bytes.find("VERS MTZ"));
    ASSERT_NE(at, std::string::npos);
    std::string padded = record;
    padded.resize(80, ' ');
    bytes.replace(at, 80, padded);
    write_file(dir + "/crystal.mtz", bytes);
  }
  write_file(dir + "/from_mtz.in", "CELL 10 12 105\nSYMM 2\n 1 0 7.5 1\n");
  RunOptions options;
  options.dir = dir;
  options.args = b.args;
  options.timeout_seconds = 60;
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(b.message), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("MTZ file defined on input") != std::string::npos, b.converts) << r.out;
  EXPECT_EQ(r.out.find(PREPARED), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/from_mtz.in"), "CELL 10 12 105\nSYMM 2\n 1 0 7.5 1\n");
}

const char *const USAGE = "Usage : ";

INSTANTIATE_TEST_SUITE_P(
    Inputs, MtzRefused,
    ::testing::Values(
        BadCase{"limit_not_a_number", {"abc", "crystal.mtz"}, LIMIT_ROWS, "5", "", USAGE, false},
        BadCase{"limit_overflows", {"1e400", "crystal.mtz"}, LIMIT_ROWS, "5", "", USAGE, false},
        BadCase{"limit_negative", {"-3", "crystal.mtz"}, LIMIT_ROWS, "5", "", USAGE, false},
        BadCase{"second_limit_not_a_number", {"6", "abc", "crystal.mtz"}, LIMIT_ROWS, "5", "", USAGE, false},
        BadCase{"zero_cell", {"crystal.mtz"}, LIMIT_ROWS, "5", "CELL    0 0 0 0 0 0",
                "\n\n\ncrystal.mtz is damaged or cut short: its cell is zero or impossible. Abort.\n", true},
        BadCase{"base_project_renamed", {"crystal.mtz"}, LIMIT_ROWS, "5", "PROJECT       0 project",
                "\n\n\ncrystal.mtz is damaged or cut short: its base dataset is misnamed. Abort.\n", true},
        BadCase{"no_amplitudes", {"crystal.mtz"}, "1 0 2 0 10 1\n", "FreeR_flag:I,IMEAN:R,SIGIMEAN:Q", "",
                "\n\n\ncrystal.mtz has no amplitude column (type F) nor intensity column (type J) followed by its "
                "sigma (type Q); its columns are H (H) K (H) L (H) FreeR_flag (I) IMEAN (R) SIGIMEAN (Q). Abort.\n",
                true},
        // 100 50 keeps nothing of a zone whose spacings lie between 1.33 and 8 A.
        BadCase{"limits_keep_nothing", {"100", "50", "crystal.mtz"}, LIMIT_ROWS, "5", "",
                "\n\n\nNo reflection of zone h0l lies within the resolution limits asked (low 100.00 A, high 50.00 A)",
                true},
        BadCase{"half_index", {"crystal.mtz"}, "1 0 2 10 1\n0.5 0 2 10 1\n", "5", "",
                "\n\n\ncrystal.mtz holds the reflection 0.5 0 2, whose indices are not all whole numbers. Abort.\n",
                true}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.label); });

TEST(MtzStartup, TheAmplitudeColumnIsFoundByItsType) {
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/crystal.mtz", "2 0 3 1 10 1\n4 0 1 0 30 2\n", "FreeR_flag:I,F:F,SIGF:Q");
  RunOptions options;
  options.dir = dir;
  options.args = {"crystal.mtz"};
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find(PREPARED), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/from_mtz.in"), std::string(HEADER) + "   2   3       10.000      1.000\n"
                                                                   "   4   1       30.000      2.000\n");
}

TEST(MtzStartup, ATruncatedFileStopsWithAMessageAndDoesNotHang) {
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/crystal.mtz");
  std::filesystem::resize_file(dir + "/crystal.mtz", 1000);
  RunOptions options;
  options.dir = dir;
  options.args = {"crystal.mtz"};
  options.timeout_seconds = 30;
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("crystal.mtz is damaged or cut short"), std::string::npos) << r.out;
}

TEST(MtzStartup, TheConvertedFileStartsTheProgram) {
  const std::string dir = make_temp_dir("mtz-e2e");
  make_p21(dir + "/crystal.mtz", "2 0 3 10 1\n4 0 1 30 2\n1 1 1 50 5\n");  // small indices: a 64 x 64 grid
  RunOptions options;
  options.dir = dir;
  options.args = {"crystal.mtz"};
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  // The headless screen always opens: a missing window is a fault of the start, not a reason to skip.
  ASSERT_EQ(r.out.find("No more windows available"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Input file is present.  Reading ...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Plane group  2, a= 40.00, b= 60.00, gamma= 90.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 reflections read in.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("<|F|>=  20.00, max(|F|)=  30.00\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Aborting"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);  // ESC at the end of the script
}

}  // namespace
