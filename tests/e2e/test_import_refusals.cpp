// Data files that once converted into a file the program then refused (or stopped on without naming the
// reflection), answers to the zone question that were once taken, and limits that keep nothing: through
// the real program, each refused before any window opens with the earlier converted file kept.
#include <gtest/gtest.h>
#include <ostream>        // for std::ostream, in PrintTo
#include <string>         // for std::string
#include <utility>        // for std::pair
#include <vector>         // for std::vector
#include "support/run.h"  // for run_tavelin, make_temp_dir, read_file, write_file

namespace {

const char *const P21C_CIF =
    "data_sf\n_cell.length_a 7\n_cell.length_b 9\n_cell.length_c 11\n_cell.angle_alpha 90\n_cell.angle_beta 105\n"
    "_cell.angle_gamma 90\n_symmetry.space_group_name_H-M 'P 1 21/c 1'\nloop_\n_refln.index_h\n_refln.index_k\n"
    "_refln.index_l\n_refln.F_meas_au\n_refln.F_meas_sigma_au\n";

struct RefusedImport {
  const char *label;
  std::vector<std::pair<std::string, std::string>> files;  // name and content
  std::vector<std::string> args;
  const char *answer;   // standard input
  const char *target;   // the converted file, present before the run
  const char *message;  // on standard output
};
void PrintTo(const RefusedImport &c, std::ostream *os) { *os << c.label; }

class ImportRefused : public ::testing::TestWithParam<RefusedImport> {};

TEST_P(ImportRefused, StopsBeforeTheWindowWithItsReasonAndKeepsTheEarlierFile) {
  const RefusedImport &c = GetParam();
  const std::string dir = make_temp_dir("import-refused");
  for (const auto &[name, content] : c.files) write_file(dir + "/" + name, content);
  write_file(dir + "/" + c.target, "earlier\n");
  RunOptions options;
  options.dir = dir;
  options.args = c.args;
  options.stdin_text = c.answer;
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has been prepared"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Press h"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/" + c.target), "earlier\n");
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

const char *const ONE_REFLECTION = "   1   0   2  100.00    1.00\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefused,
    ::testing::Values(
        RefusedImport{"shelx_cell_0_1",
                      {{"data.ins", "CELL 0.71073 0.1 0.1 0.1 90 90 90\nHKLF 4\nEND\n"}, {"data.hkl", ONE_REFLECTION}},
                      {"data.hkl"}, "3\n", "from_hkl.in",
                      "\n\n\ndata.ins, line 1: the cell is impossible: a cell length is not between 0.5 and 10000 A. "
                      "Abort.\n"},
        // Once written as CELL -nan -nan -nan, by way of a NaN converted to int.
        RefusedImport{"shelx_cell_1e_300",
                      {{"data.ins", "CELL 0.71073 1e-300 1e-300 1e-300 90 90 90\nHKLF 4\nEND\n"},
                       {"data.hkl", ONE_REFLECTION}},
                      {"data.hkl"}, "3\n", "from_hkl.in",
                      "\n\n\ndata.ins, line 1: the cell is impossible: a cell length is not between 0.5 and 10000 A. "
                      "Abort.\n"},
        // Once "Grid size greater than 1024 ??? Abort." after the conversion.
        RefusedImport{"shelx_index_171",
                      {{"data.ins", "CELL 0.71073 60 60 60 90 90 90\nHKLF 3\nEND\n"},
                       {"data.hkl", "   1   0   2  100.00    1.00\n 171   0   2   50.00    1.00\n"}},
                      {"data.hkl"}, "3\n", "from_hkl.in",
                      "\n\n\nThe reflection 171 0 2 (171 2 in zone h0l, d = 0.351 A) has an index beyond 170, the "
                      "largest the map's grid of 1024 points holds: a high-resolution limit of 0.351 A leaves such "
                      "reflections out. Abort.\n"},
        RefusedImport{"mmcif_index_1000",
                      {{"data.cif", std::string(P21C_CIF) + "1 0 2 10 1\n1000 0 0 10 1\n"}},
                      {"data.cif"}, "3\n", "from_cif.in",
                      "\n\n\nThe reflection 1000 0 0 (1000 0 in zone h0l, d = 0.007 A) has an index beyond 170"},
        // 1/d(1 0 2)^2 = (1/49 + 4/121 - 4 cos(105)/77) / sin(105)^2, d = 3.734 A.
        RefusedImport{"limits_past_the_data",
                      {{"data.cif", std::string(P21C_CIF) + "1 0 2 10 1\n"}},
                      {"100", "50", "data.cif"}, "3\n", "from_cif.in",
                      "\n\n\nNo reflection of zone h0l lies within the resolution limits asked (low 100.00 A, high "
                      "50.00 A): its reflections have d from 3.73 to 3.73 A. Abort.\n"},
        RefusedImport{"zone_past_32_bits",
                      {{"data.cif", std::string(P21C_CIF) + "1 0 2 10 1\n"}},
                      {"data.cif"}, "4294967297\n", "from_cif.in",
                      "Select a zone (1-3) : Answer 1, 2 or 3.\nSelect a zone (1-3) : \n\nUnrecognised zone "
                      "selection. Abort.\n\n"},
        RefusedImport{"zone_with_trailing_text",
                      {{"data.cif", std::string(P21C_CIF) + "1 0 2 10 1\n"}},
                      {"data.cif"}, "2abc\n2.5\n3 3\n", "from_cif.in", "\n\nUnrecognised zone selection. Abort.\n\n"}),
    [](const ::testing::TestParamInfo<RefusedImport> &info) { return std::string(info.param.label); });

}  // namespace
