// SHELX and mmCIF files on the command line: the conversion through the real program, the run on the
// converted file that follows, and a refusal before any window opens.
#include <gtest/gtest.h>
#include <cstdlib>        // for system
#include <filesystem>     // for std::filesystem::remove, exists
#include <ostream>        // for std::ostream, in PrintTo
#include <string>         // for std::string
#include <vector>         // for std::vector
#include "support/run.h"  // for run_tavelin, make_temp_dir, read_file, write_file

namespace {

struct ImportCase {
  const char *label;
  std::vector<std::string> args;
  const char *kind;     // of the opening line
  const char *target;   // the file converted into
  const char *reflections_read;  // the reader's count line for the h0l zone within the limits
};
void PrintTo(const ImportCase &c, std::ostream *os) { *os << c.label; }

class ImportStartup : public ::testing::TestWithParam<ImportCase> {};

// The fixture's P21/c structure; its h0l zone (question answered 3) has 41 unique reflections, 13 of
// them with 2 <= d <= 10 A (counted with 1/d^2 = (h^2/a^2 + l^2/c^2 - 2hl cos(beta)/(ac)) / sin^2(beta)).
TEST_P(ImportStartup, ConvertsAndRunsOnTheConvertedFile) {
  const ImportCase &c = GetParam();
  const std::string dir = make_temp_dir("import-e2e");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  RunOptions options;
  options.dir = dir;
  options.args = c.args;
  options.stdin_text = "3\n";
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.out;  // the script's end is ESC
  EXPECT_EQ(r.out.rfind(std::string("\n\n\n\n") + c.kind + " file defined on input. Attempting to interpret as such ...\n\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find(std::string("\n\nA Tavelin-friendly ASCII file with the name \"") + c.target +
                       "\" has been prepared.\nThis will be used for all subsequent calculations ...\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Plane group  2, a=  7.00, b=  5.50, gamma= 105.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(c.reflections_read), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/" + c.target).rfind("CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ImportStartup,
    ::testing::Values(ImportCase{"shelx", {"crystal.hkl"}, "SHELX", "from_hkl.in", "\n41 reflections read in.\n"},
                      ImportCase{"mmcif_limits", {"10", "2", "crystal.cif"}, "mmCIF", "from_cif.in",
                                 "\n13 reflections read in.\n"}),
    [](const ::testing::TestParamInfo<ImportCase> &info) { return std::string(info.param.label); });

TEST(ImportStartup, AReflectionFileWithoutItsInstructionsIsRefusedBeforeTheWindow) {
  const std::string dir = make_temp_dir("import-e2e");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  std::filesystem::remove(dir + "/crystal.ins");
  write_file(dir + "/from_hkl.in", "earlier\n");
  RunOptions options;
  options.dir = dir;
  options.args = {"crystal.hkl"};
  const RunResult r = run_tavelin(options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\n\n\ncrystal.hkl has no instruction file beside it: neither crystal.ins nor crystal.res can "
                       "be found. Abort.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Press h"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/from_hkl.in"), "earlier\n");
}

}  // namespace
