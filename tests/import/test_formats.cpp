// One P21/c structure written as MTZ, SHELX and mmCIF by the fixture tool: the three conversions of its
// h0l zone give the same reflection file, the one worked out from the tool's list of that zone. Which
// reader a file goes to, a journal's file through the program, and bytes and values refused by it.
#include <gtest/gtest.h>
#include <algorithm>          // for std::max
#include <array>              // for std::array
#include <cstdlib>            // for system
#include <map>                // for std::map
#include <sstream>            // for std::istringstream
#include <string>             // for std::string
#include "core/leave.h"       // for ask_to_leave
#include "core/reader.h"      // for is_cif_data, converted_name
#include "core/state.h"       // for init_state
#include "import/mmcif.h"     // for convert_mmcif
#include "import/shelx.h"     // for convert_shelx
#include "mtz/mtz.h"          // for convert_mtz
#include "support/run.h"      // for make_temp_dir, read_file, write_file, source_path, run_tavelin

namespace {

bool zone_three(int *zone) {
  *zone = 3;
  return true;
}

// The reflection file of the h0l zone from the tool's "h l F sigma" lines: P21/c projects along b onto
// p2 with a' = a = 7, b' = c/2 = 5.5 and gamma' = beta = 105 (the c glide halves c, so k' = l/2); of a
// reflection and its Friedel mate the one with the greater h (then k) is written, in order.
struct Row {
  double f, sigma;
};
std::map<std::array<int, 2>, Row> expected_rows(const std::string &h0l) {
  std::map<std::array<int, 2>, Row> rows;
  std::istringstream in(h0l);
  int h, l;
  double f, sigma;
  while (in >> h >> l >> f >> sigma)
    rows[std::max(std::array<int, 2>{h, l / 2}, std::array<int, 2>{-h, -l / 2})] = Row{f, sigma};
  return rows;
}

const char *const HEADER = "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n";

std::map<std::array<int, 2>, Row> written_rows(const std::string &file) {
  std::map<std::array<int, 2>, Row> rows;
  std::istringstream in(file.substr(std::string(HEADER).size()));
  int h, k;
  double f, sigma;
  while (in >> h >> k >> f >> sigma) rows[{h, k}] = Row{f, sigma};
  return rows;
}

}  // namespace

// Amplitudes come through exactly. From intensities I = F^2, sigma(I) = 2 F sigma(F) (the tool's), a
// reflection measured at 5 sigma(I) or more gets F again to the last digit; a weaker one gets the
// posterior amplitude, within one sigma(F) of F here.
TEST(DataFormats, MtzShelxAndMmcifOfOneStructureGiveOneReflectionFile) {
  const std::string dir = make_temp_dir("formats");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  const std::map<std::array<int, 2>, Row> expected = expected_rows(read_file(dir + "/crystal.h0l"));
  ASSERT_GT(expected.size(), 30u);

  init_state();
  ::testing::internal::CaptureStdout();
  const std::string messages[] = {
      convert_mtz(dir + "/crystal.mtz", dir + "/from_mtz.in", zone_three, 20),
      convert_shelx(dir + "/crystal.hkl", dir + "/from_hkl.in", zone_three),
      convert_mmcif(dir + "/crystal.cif", dir + "/from_cif.in", zone_three),
      convert_mmcif(dir + "/intensities.cif", dir + "/from_intensities.in", zone_three),
  };
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const std::string &message : messages) EXPECT_EQ(message, "") << out;
  int weak = 0;
  for (const char *file : {"from_mtz.in", "from_hkl.in", "from_cif.in", "from_intensities.in"}) {
    SCOPED_TRACE(file);
    const std::string text = read_file(dir + "/" + file);
    EXPECT_EQ(text.rfind(HEADER, 0), 0u);
    const std::map<std::array<int, 2>, Row> written = written_rows(text);
    ASSERT_EQ(written.size(), expected.size());
    const bool intensities = file[5] == 'h' || file[5] == 'i';
    for (const auto &[index, want] : expected) {
      const auto got = written.find(index);
      ASSERT_NE(got, written.end()) << index[0] << " " << index[1];
      if (!intensities || want.f / (2.0 * want.sigma) >= 5.0) {
        EXPECT_NEAR(got->second.f, want.f, 0.0005) << index[0] << " " << index[1];
        EXPECT_NEAR(got->second.sigma, want.sigma, 0.0005) << index[0] << " " << index[1];
      } else {
        ++weak;
        EXPECT_NEAR(got->second.f, want.f, want.sigma) << index[0] << " " << index[1];
      }
    }
  }
  EXPECT_GT(weak, 0) << "the fixture has weak intensities";
}

namespace {

std::string with_nul(const std::string &before, const std::string &after) { return before + std::string(1, '\0') + after; }

}  // namespace

// A journal's reflection file is CIF whatever its name: a .hkl or .fcf whose first non-blank line begins
// with #, data_ or loop_ (any case); a .cif always; anything else is left to the SHELX reader.
TEST(DataFormats, CifIsKnownByItsFirstLine) {
  const struct {
    const char *name, *text;
    bool cif;
  } cases[] = {
      {"a.hkl", "#\n# h,k,l, Fc-squared\ndata_I\n", true},
      {"a.fcf", "\n\n   data_x\n", true},
      {"a.HKL", "LOOP_\n_refln_index_h\n", true},
      {"a.cif", "   1   0   2  100.00   10.00\n", true},
      {"a.hkl", "   1   0   2  100.00   10.00\n", false},
      {"a.fcf", "\r\n   1   0   2  100.00   10.00\n", false},
      {"a.hkl", "", false},
      {"a.in", "data_x\n", false},
  };
  const std::string dir = make_temp_dir("formats");
  for (const auto &c : cases) {
    write_file(dir + "/" + c.name, c.text);
    EXPECT_EQ(is_cif_data((dir + "/" + c.name).c_str()), c.cif) << c.name << ": " << c.text;
  }
  EXPECT_FALSE(is_cif_data((dir + "/missing.hkl").c_str()));
  EXPECT_STREQ(converted_name("a.fcf"), "from_hkl.in");
}

// The published file of a paper (examples/cu3182Isup2.hkl) given to the program as it comes: read as
// CIF, the zone asked for converted and run.
TEST(DataFormats, TheProgramTakesAJournalsFileAsItComes) {
  const std::string dir = make_temp_dir("formats");
  write_file(dir + "/cu3182Isup2.hkl", read_file(source_path("examples/cu3182Isup2.hkl")));
  RunOptions options;
  options.dir = dir;
  options.args = {"cu3182Isup2.hkl"};
  options.stdin_text = "1\n";
  const RunResult r = run_tavelin(options);
  EXPECT_EQ(r.out.rfind("\n\n\n\nCIF file defined on input. Attempting to interpret as such ...\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("108 observations in zone hk0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n108 reflections read in.\n"), std::string::npos) << r.out;
  // (0 2 0): Fo^2 30808.98, sigma 1323.09.
  EXPECT_NE(read_file(dir + "/from_hkl.in").find("\n   0   2      175.525      3.769\n"), std::string::npos);
}

// Bytes and values the readers refuse, through the real program: one message naming the line, status 1,
// before any window, and the earlier converted file kept.
TEST(DataFormats, BadBytesAndValuesAreRefusedWithTheirLine) {
  const std::string ins = "TITL t\nCELL 0.71073 7 9 11 90 105 90\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nHKLF 4\nEND\n";
  const std::string cif = "data_sf\n_cell.length_a 7\n_cell.length_b 9\n_cell.length_c 11\n_cell.angle_alpha 90\n"
                          "_cell.angle_beta 105\n_cell.angle_gamma 90\n_symmetry.space_group_name_H-M 'P 1 21/c 1'\n"
                          "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas_au\n_refln.F_meas_sigma_au\n";
  const struct {
    const char *what;
    const char *name;       // the data file; a .hkl has data.ins beside it
    std::string text;
    std::string ins_text;   // of data.ins
    std::string message;
  } cases[] = {
      {"a NUL in a reflection field", "data.hkl", with_nul("   1   0   2  100.00   10.00\n   1   0   4   1", "0.00   10.00\n"), ins,
       "data.hkl, line 2: a NUL byte, which no line of text holds. Abort."},
      {"a NUL in the cell", "data.hkl", "   1   0   2  100.00   10.00\n", with_nul("TITL t\r\nCELL 0.71073 7", "5 9 11 90 105 90\r\nHKLF 4\r\n"),
       "data.ins, line 2: a NUL byte, which no line of text holds. Abort."},
      {"a decimal comma", "data.cif", cif + "1 0 2 10 1\n2 0 2 8,72 1\n", "",
       "data.cif, line 16: the value \"8,72\" of _refln.F_meas_au is not a number. Abort."},
      {"nan", "data.cif", cif + "1 0 2 nan 1\n", "", "data.cif, line 15: the value \"nan\" of _refln.F_meas_au is not a number. Abort."},
      {"inf", "data.cif", cif + "1 0 2 10 inf\n", "",
       "data.cif, line 15: the value \"inf\" of _refln.F_meas_sigma_au is not a number. Abort."},
      {"a decimal comma in a journal's file", "data.hkl",
       "#\ndata_I\nloop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n"
       "_cell_length_a 7\n_cell_length_b 9\n_cell_length_c 11\n_cell_angle_alpha 90\n_cell_angle_beta 105\n"
       "_cell_angle_gamma 90\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
       "_refln_F_squared_sigma\n1 0 2 100 10\n2 0 2 64,5 4\n",
       "", "data.hkl, line 22: the value \"64,5\" of _refln_F_squared_meas is not a number. Abort."},
  };
  for (const auto &c : cases) {
    const std::string dir = make_temp_dir("formats");
    write_file(dir + "/" + c.name, c.text);
    if (!c.ins_text.empty()) write_file(dir + "/data.ins", c.ins_text);
    const std::string target = std::string(c.name).find(".cif") != std::string::npos ? "from_cif.in" : "from_hkl.in";
    write_file(dir + "/" + target, "earlier\n");
    RunOptions options;
    options.dir = dir;
    options.args = {c.name};
    options.stdin_text = "3\n";
    const RunResult r = run_tavelin(options);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("\n\n\n" + c.message + "\n"), std::string::npos) << c.what << ":\n" << r.out;
    EXPECT_EQ(r.out.find("Press h"), std::string::npos) << c.what;
    EXPECT_EQ(read_file(dir + "/" + target), "earlier\n") << c.what;
  }
}

// SIGINT or SIGTERM while a reader works: each looks for the request in its loops and leaves (status 1)
// before its conversion is done, rather than after it.
TEST(DataFormatsDeathTest, EveryReaderLeavesWhenAskedTo) {
  const std::string dir = make_temp_dir("formats");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  write_file(dir + "/journal.hkl", read_file(source_path("examples/cu3182Isup2.hkl")));
  const auto first_zone = [](int *zone) {
    *zone = 1;
    return true;
  };
  EXPECT_EXIT(
      {
        ask_to_leave();
        convert_shelx(dir + "/crystal.hkl", dir + "/from_hkl.in", first_zone);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        ask_to_leave();
        convert_mmcif(dir + "/crystal.cif", dir + "/from_cif.in", first_zone);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        ask_to_leave();
        convert_mmcif(dir + "/journal.hkl", dir + "/from_journal.in", first_zone);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  for (const char *file : {"from_hkl.in", "from_cif.in", "from_journal.in"})
    EXPECT_EQ(read_file(dir + "/" + file), "") << file << " written";
}

// An instruction file of 4 MB, nearly all continuation lines of its CELL, is read in time proportional
// to its length (joined in place; copied whole at each line, it took over a minute): the program converts
// and starts well within a limit many times what it needs.
TEST(DataFormats, FourMegabytesOfContinuationLinesAreReadAtOnce) {
  const std::string dir = make_temp_dir("formats");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  std::string ins = "TITL long\nCELL 0.71073 7 9 =\n";
  while (ins.size() < (4u << 20) - 200) ins += "=\n";
  ins += "11 90 105 90\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nHKLF 4\nEND\n";
  write_file(dir + "/crystal.ins", ins);
  RunOptions options;
  options.dir = dir;
  options.args = {"crystal.hkl"};
  options.stdin_text = "3\n";
  options.timeout_seconds = 60;
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find("\n41 reflections read in.\n"), std::string::npos) << r.out.substr(0, 2000);
}
