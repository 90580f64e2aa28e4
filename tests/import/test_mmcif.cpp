// Structure factors in mmCIF: which block is taken, amplitudes or intensities, and the files refused.
#include <gtest/gtest.h>
#include <ostream>         // for std::ostream, in PrintTo
#include <string>          // for std::string
#include "core/state.h"    // for init_state
#include "import/mmcif.h"  // for convert_mmcif
#include "support/run.h"   // for make_temp_dir, read_file, write_file

namespace {

// A monoclinic cell, a = 7, b = 9, c = 11, beta = 105; with the P 1 21/c 1 below, zone three is
// h0l and comes out as the HEADER further down.
const std::string CELL =
    "_cell.length_a 7.0\n_cell.length_b 9.0\n_cell.length_c 11.0\n_cell.angle_alpha 90\n_cell.angle_beta 105\n"
    "_cell.angle_gamma 90\n";
// With data_ and the six cell lines this makes a block head of 8 lines, which the line numbers in
// the refused cases count on.
const std::string SYMMETRY = "_symmetry.space_group_name_H-M 'P 1 21/c 1'\n";
const std::string AMPLITUDES =
    "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas_au\n_refln.F_meas_sigma_au\n";
const std::string INTENSITIES =
    "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.intensity_meas\n_refln.intensity_sigma\n";

// Handed to the converter in place of asking which zone to take, so every conversion here picks
// zone three without input.
bool zone_three(int *zone) {
  *zone = 3;
  return true;
}

// name is the path written, message what convert_mmcif returns (empty on success), out the
// captured standard output, file the text of the output file.
struct Converted {
  std::string name, message, out, file;
};

// Each call writes to a new temporary directory and calls init_state first, so no case sees
// another's files or state; standard output is captured so that it can be searched or shown when
// an expectation fails.
Converted convert(const std::string &cif) {
  Converted c;
  const std::string dir = make_temp_dir("mmcif");
  c.name = dir + "/r1abcsf.cif";
  write_file(c.name, cif);
  init_state();
  ::testing::internal::CaptureStdout();
  c.message = convert_mmcif(c.name, dir + "/from_cif.in", zone_three);
  c.out = ::testing::internal::GetCapturedStdout();
  c.file = read_file(dir + "/from_cif.in");
  return c;
}

// Zone three of the P21/c cell: h' = h, k' = l/2, a' = 7, b' = c/2 = 5.5, angle 105, and symmetry
// 2.
const std::string HEADER = "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n";

struct RefusedCase {
  const char *label;
  std::string cif;
  std::string message;  // after the file's name
};
// Lets gtest print a case by its label alone.
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

class MmcifRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MmcifRefused, SaysWhy) {
  const RefusedCase &r = GetParam();
  const Converted c = convert(r.cif);
  // A refusal is three newlines, the file's path, the case's text and ". Abort.", and no
  // reflection file is written.
  EXPECT_EQ(c.message, "\n\n\n" + c.name + r.message + ". Abort.\n") << c.out;
  EXPECT_EQ(c.file, "");
}

// Each case is named by its label, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Files, MmcifRefused,
    ::testing::Values(
        RefusedCase{"no_reflections", "data_model\n" + CELL + SYMMETRY,
                    " holds no reflections: no block has a _refln loop with indices (_refln.index_h or "
                    "_refln_index_h) or a SHELX reflection file (_shelx_hkl_file)"},
        // Only ? and . mean unmeasured: a decimal comma, nan or inf is refused with its line (the block's
        // head takes 8 lines, the loop's 6, so the first reflection stands on line 15).
        RefusedCase{"decimal_comma", "data_sf\n" + CELL + SYMMETRY + AMPLITUDES + "1 0 2 10 1\n2 0 2 8,72 1\n",
                    ", line 16: the value \"8,72\" of _refln.F_meas_au is not a number"},
        RefusedCase{"nan_sigma", "data_sf\n" + CELL + SYMMETRY + AMPLITUDES + "1 0 2 10 nan\n",
                    ", line 15: the value \"nan\" of _refln.F_meas_sigma_au is not a number"},
        RefusedCase{"inf_value", "data_sf\n" + CELL + SYMMETRY + INTENSITIES + "1 0 2 10 1\n1 0 4\n  -inf 1\n",
                    ", line 17: the value \"-inf\" of _refln.intensity_meas is not a number"},
        RefusedCase{"past_a_quoted_value_and_a_text_field",
                    "data_sf\n" + CELL + SYMMETRY +
                        "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas_au\n"
                        "_refln.F_meas_sigma_au\n_refln.status\n1 0 2 10 1 'o k'\n1 0 4 10 1\n;\nnote\n;\n"
                        "2 0 2 1e999 1 o\n",
                    ", line 21: the value \"1e999\" of _refln.F_meas_au is not a number"},
        RefusedCase{"neither_amplitudes_nor_intensities",
                    "data_sf\n" + CELL + SYMMETRY +
                        "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_calc\n1 0 2 10\n",
                    " has reflections in block sf but neither amplitudes (_refln.F_meas_au) nor intensities "
                    "(_refln.intensity_meas)"},
        RefusedCase{"intensities_without_sigma",
                    "data_sf\n" + CELL + SYMMETRY +
                        "loop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.intensity_meas\n1 0 2 10\n",
                    ", block sf: _refln.intensity_meas has no _refln.intensity_sigma beside it"},
        RefusedCase{"no_cell", "data_sf\n" + SYMMETRY + AMPLITUDES + "1 0 2 10 1\n",
                    ", block sf gives no cell (_cell.length_a ... _cell.angle_gamma)"},
        RefusedCase{"flat_cell", "data_sf\n_cell.length_a 0\n" + CELL.substr(CELL.find("_cell.length_b")) + SYMMETRY +
                                     AMPLITUDES + "1 0 2 10 1\n",
                    ", block sf: the cell is impossible: a cell length is not between 0.5 and 10000 A"},
        RefusedCase{"unknown_group", "data_sf\n" + CELL + "_symmetry.space_group_name_H-M 'Q 9'\n" + AMPLITUDES +
                                         "1 0 2 10 1\n",
                    ", block sf names no space group that is known (_symmetry.space_group_name_H-M or "
                    "_symmetry.Int_Tables_number)"},
        RefusedCase{"half_index", "data_sf\n" + CELL + SYMMETRY + AMPLITUDES + "1 0 2 10 1\n1.5 0 2 10 1\n",
                    ", block sf, reflection 2: an index that is not a whole number up to 100000"},
        RefusedCase{"huge_index", "data_sf\n" + CELL + SYMMETRY + AMPLITUDES + "1 0 99999999999 10 1\n",
                    ", block sf, reflection 1: an index that is not a whole number up to 100000"},
        RefusedCase{"amplitude_below_zero", "data_sf\n" + CELL + SYMMETRY + AMPLITUDES + "1 0 2 -10 1\n",
                    ", block sf, reflection 1: an amplitude below zero"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

TEST(MmcifFiles, TextThatIsNoCifIsRefusedWithTheParsersReason) {
  // The parser's wording is not fixed here, so only the path prefix and the ". Abort." ending are
  // checked; the empty text is one of the cases.
  for (const char *text : {"", "this is not a CIF\n", "data_x\nloop_\n_a.b\n_a.c\n1\n"}) {
    const Converted c = convert(text);
    EXPECT_EQ(c.message.rfind("\n\n\n" + c.name + " ", 0), 0u) << c.message;
    EXPECT_NE(c.message.find(". Abort.\n"), std::string::npos) << c.message;
    EXPECT_EQ(c.file, "");
  }
}

// A block with intensities only is taken as intensities: F = sqrt(I), sigma(F) = sigma(I) / 2F.
TEST(MmcifFiles, ABlockWithOnlyIntensitiesGivesAmplitudesFromThem) {
  // Only 1 0 2 is kept: F = sqrt(100) = 10 and sigma = 10 / (2 * 10) = 0.5; 2 0 2 has no intensity
  // and 3 0 2 no sigma, so both drop out.
  const Converted c = convert("data_sf\n" + CELL + SYMMETRY + INTENSITIES + "1 0 2 100 10\n2 0 2 ? 3\n3 0 2 225 .\n");
  ASSERT_EQ(c.message, "") << c.out;
  // In zone three h' = 1 and k' = l/2 = 1.
  EXPECT_EQ(c.file, HEADER + "   1   1       10.000      0.500\n");
}

// Amplitudes are looked for in every block before intensities; the space group may be given by number.
TEST(MmcifFiles, TheFirstBlockWithAmplitudesIsTaken) {
  // The intensity block comes first in the file, yet the amplitude block is taken, and its F and
  // sigma pass through unchanged.
  const Converted c = convert("data_intensities\n" + CELL + SYMMETRY + INTENSITIES + "1 0 2 100 10\n" +
                              "data_amplitudes\n" + CELL + "_symmetry.Int_Tables_number 14\n" + AMPLITUDES +
                              "1 0 2 12.5 1.5\n");
  ASSERT_EQ(c.message, "") << c.out;
  EXPECT_EQ(c.file, HEADER + "   1   1       12.500      1.500\n");
  // Number 14 is reported under the same name that the H-M symbol gives.
  EXPECT_NE(c.out.find("Space group P 1 21/c 1, cell "), std::string::npos) << c.out;
}

}  // namespace
