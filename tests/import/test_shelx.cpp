// SHELX data: the instruction file's cell and symmetry, the reflection file's fixed columns, and the
// files that are refused.
#include <gtest/gtest.h>
#include <filesystem>          // for std::filesystem::create_directory
#include <ostream>             // for std::ostream, in PrintTo
#include <string>              // for std::string
#include "core/state.h"        // for init_state
#include "import/shelx.h"      // for convert_shelx
#include "support/run.h"       // for make_temp_dir, read_file, write_file

namespace {

const char *const P21C_INS =
    "TITL test\nCELL 0.71073 7.0 9.0 11.0 90 105 90\nZERR 4 0.001 0.001 0.001 0 0.01 0\nLATT 1\n"
    "SYMM -X, 0.5+Y, 0.5-Z\nSFAC C\nUNIT 4\nHKLF 4\nEND\n";
const char *const ONE_REFLECTION = "   1   0   2  100.00   10.00\n   0   0   0    0.00    0.00\n";
const std::string NUL(1, '\0');

bool zone_three(int *zone) {
  *zone = 3;
  return true;
}

struct Converted {
  std::string dir, message, out, file;
};

// Writes crystal.hkl and, unless ins_name is empty, the instruction file, and converts into from_hkl.in.
Converted convert(const std::string &ins, const std::string &hkl, const std::string &ins_name = "crystal.ins") {
  Converted c;
  c.dir = make_temp_dir("shelx");
  if (!ins_name.empty()) write_file(c.dir + "/" + ins_name, ins);
  write_file(c.dir + "/crystal.hkl", hkl);
  init_state();
  ::testing::internal::CaptureStdout();
  c.message = convert_shelx(c.dir + "/crystal.hkl", c.dir + "/from_hkl.in", zone_three);
  c.out = ::testing::internal::GetCapturedStdout();
  c.file = read_file(c.dir + "/from_hkl.in");
  return c;
}

// The instruction file with one line replaced (by "" to remove it).
std::string with(const std::string &line, const std::string &replacement) {
  std::string text = P21C_INS;
  const size_t at = text.find(line);
  return text.replace(at, line.size() + 1, replacement.empty() ? "" : replacement + "\n");
}

struct RefusedCase {
  const char *label;
  std::string ins;  // the instruction file, beside crystal.hkl as crystal.ins
  std::string hkl;
  std::string message;  // "DIR" stands for the directory of the files
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

class ShelxRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ShelxRefused, NamesTheFileTheLineAndWhy) {
  const RefusedCase &r = GetParam();
  const Converted c = convert(r.ins, r.hkl);
  std::string message = r.message;
  for (size_t at = message.find("DIR"); at != std::string::npos; at = message.find("DIR"))
    message.replace(at, 3, c.dir);
  EXPECT_EQ(c.message, "\n\n\n" + message + ". Abort.\n") << c.out;
  EXPECT_EQ(c.file, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShelxRefused,
    ::testing::Values(
        RefusedCase{"no_cell", with("CELL 0.71073 7.0 9.0 11.0 90 105 90", ""), ONE_REFLECTION,
                    "DIR/crystal.ins has no CELL instruction"},
        RefusedCase{"no_hklf", with("HKLF 4", ""), ONE_REFLECTION,
                    "DIR/crystal.ins has no HKLF instruction, which says whether the reflection file holds intensities "
                    "(HKLF 4) or amplitudes (HKLF 3)"},
        RefusedCase{"cell_without_wavelength", with("CELL 0.71073 7.0 9.0 11.0 90 105 90", "CELL 7 9 11 90 105 90"),
                    ONE_REFLECTION, "DIR/crystal.ins, line 2: CELL needs the wavelength and the six cell parameters"},
        RefusedCase{"flat_cell", with("CELL 0.71073 7.0 9.0 11.0 90 105 90", "CELL 0.7 7 9 11 90 180 90"),
                    ONE_REFLECTION,
                    "DIR/crystal.ins, line 2: the cell is impossible: a cell angle is not between 0 and 180 degrees"},
        RefusedCase{"two_cells", with("LATT 1", "CELL 0.71073 7 9 11 90 105 90"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 4: a second CELL instruction"},
        RefusedCase{"latt_9", with("LATT 1", "LATT 9"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 4: LATT needs one whole number from -7 to 7 other than 0"},
        RefusedCase{"symm_two_parts", with("SYMM -X, 0.5+Y, 0.5-Z", "SYMM -X, 0.5+Y"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 5: SYMM is not a symmetry operator (expected exactly two commas in triplet)"},
        // A shear: no power of it is the identity.
        RefusedCase{"symm_shears", with("SYMM -X, 0.5+Y, 0.5-Z", "SYMM X+Y, Y, -Z"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 5: SYMM is not a symmetry operator of a lattice"},
        RefusedCase{"symm_odd_translation", with("SYMM -X, 0.5+Y, 0.5-Z", "SYMM -X, 0.3+Y, -Z"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 5: SYMM holds a number that is no translation"},
        RefusedCase{"symm_inversion_twice", with("SYMM -X, 0.5+Y, 0.5-Z", "SYMM -X, -Y, -Z"), ONE_REFLECTION,
                    "DIR/crystal.ins gives one rotation twice in its SYMM instructions (the identity, and with a "
                    "positive LATT the inversion, are implied)"},
        // x,y,z with y,x,z and -x,y,z: their product y,-x,z is missing.
        RefusedCase{"symm_no_group", with("SYMM -X, 0.5+Y, 0.5-Z", "SYMM Y, X, Z\nSYMM -X, Y, Z"), ONE_REFLECTION,
                    "DIR/crystal.ins: the SYMM instructions with LATT 1 do not make a space group (y,x,z after -x,y,z "
                    "is missing)"},
        RefusedCase{"hklf_5", with("HKLF 4", "HKLF 5"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 8: only HKLF 4 (intensities) and HKLF 3 (amplitudes) can be read"},
        RefusedCase{"hklf_reindexed", with("HKLF 4", "HKLF 4 1 0 1 0 1 0 0 0 0 1"), ONE_REFLECTION,
                    "DIR/crystal.ins, line 8: HKLF transforms the indices, which this program does not do"},
        RefusedCase{"hkl_word_in_a_column", P21C_INS, "   1   0   2  abc.00   10.00\n",
                    "DIR/crystal.hkl, line 1: the columns (3I4, 2F8) do not hold h, k, l, I and sigma(I)"},
        RefusedCase{"hkl_index_not_whole", P21C_INS, "   1 0.5   2  100.00   10.00\n",
                    "DIR/crystal.hkl, line 1: the columns (3I4, 2F8) do not hold h, k, l, I and sigma(I)"},
        RefusedCase{"hkl_amplitude_below_zero", with("HKLF 4", "HKLF 3"), "   1   0   2  -10.00    1.00\n",
                    "DIR/crystal.hkl, line 1: an amplitude below zero"},
        RefusedCase{"hkl_value_too_large", P21C_INS, "   1   0   2   1e300    1.00\n",
                    "DIR/crystal.hkl, line 1: a value beyond 1e20"},
        // C reads a number only up to a NUL: "1\0000.00" would be F = 1, a field of NULs 0.
        RefusedCase{"hkl_nul_in_a_field", P21C_INS, "   1   0   2  100.00   10.00\r\n   1   0   4   1" + NUL + "0.00   10.00\n",
                    "DIR/crystal.hkl, line 2: a NUL byte, which no line of text holds"},
        RefusedCase{"hkl_field_of_nuls", P21C_INS, "   1   0   2\r   1   0   4" + std::string(8, '\0') + "   10.00\n",
                    "DIR/crystal.hkl, line 2: a NUL byte, which no line of text holds"},
        RefusedCase{"ins_nul_in_cell", with("CELL 0.71073 7.0 9.0 11.0 90 105 90", "CELL 0.71073 7.0" + NUL + "5 9 11 90 105 90"),
                    ONE_REFLECTION, "DIR/crystal.ins, line 2: a NUL byte, which no line of text holds"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

TEST(ShelxFiles, AReflectionFileNeedsItsInstructionFileBesideIt) {
  Converted c = convert("", ONE_REFLECTION, "");
  EXPECT_EQ(c.message, "\n\n\n" + c.dir + "/crystal.hkl has no instruction file beside it: neither " + c.dir +
                           "/crystal.ins nor " + c.dir + "/crystal.res can be found. Abort.\n");
  EXPECT_EQ(c.file, "");

  // One that is there but cannot be read is named as such.
  c.dir = make_temp_dir("shelx");
  std::filesystem::create_directory(c.dir + "/crystal.ins");
  write_file(c.dir + "/crystal.hkl", ONE_REFLECTION);
  ::testing::internal::CaptureStdout();
  c.message = convert_shelx(c.dir + "/crystal.hkl", c.dir + "/from_hkl.in", zone_three);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.message, "\n\n\nCan not read " + c.dir + "/crystal.ins: a directory, not a file. Abort.\n");
}

// The symmetry that LATT and SYMM make, named as the International Tables name it.
TEST(ShelxFiles, LattAndSymmMakeTheSpaceGroup) {
  const char *const monoclinic = "CELL 0.71073 7 9 11 90 105 90\n", *const orthorhombic = "CELL 0.71073 7 9 11 90 90 90\n";
  const struct {
    const char *cell;
    const char *latt_symm;
    const char *group;
  } cases[] = {
      {monoclinic, "LATT 1\nSYMM -X, 0.5+Y, 0.5-Z", "P 1 21/c 1"},
      {monoclinic, "LATT -1\nSYMM -X, 1/2+Y, -Z", "P 1 21 1"},
      {monoclinic, "LATT 7\nSYMM -X, Y, 0.5-Z", "C 1 2/c 1"},  // C centring, centrosymmetric
      {orthorhombic, "LATT 1\nSYMM 0.5-X, -Y, 0.5+Z\nSYMM -X, 0.5+Y, 0.5-Z\nSYMM 0.5+X, 0.5-Y, -Z", "P b c a"},
      {"CELL 0.71073 10 10 12 90 90 120\n", "LATT 3\nSYMM -Y, X-Y, Z\nSYMM -X+Y, -X, Z", "R -3:H"},  // obverse, -1
      {orthorhombic, "LATT -4\nSYMM -X, -Y, Z\nSYMM .25-X, .25+Y, .25+Z\nSYMM .25+X, .25-Y, .25+Z", "F d d 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.latt_symm);
    const Converted r =
        convert(std::string("TITL x\n") + c.cell + c.latt_symm + "\nHKLF 4\nEND\n", ONE_REFLECTION);
    EXPECT_NE(r.out.find(std::string("Space group ") + c.group + ", cell "), std::string::npos) << r.out << r.message;
  }
}

// Lower-case instructions, '!' comments, a CELL continued with '=', a .res file instead of the .ins,
// decimals in SYMM; fixed columns that run together; an HKLF 3 scale factor; an observation with a
// negative sigma left out; the end record, after which nothing counts.
TEST(ShelxFiles, WhatSHELXWritesIsRead) {
  const Converted c = convert(
      "TITL written by hand ! not a symmetry\ncell 0.71073 7 9 11 =\n   90 105 90\nlatt 1\n"
      "symm -x, .5+y, .5-z\nhklf 3 2.0 ! amplitudes, doubled\nend\n",
      "  -1   0   2   5.000   0.500\n   1   0  -2   5.000   0.500\n   2   0   2   7.000  -1.000\n"
      "   2   0  -410.00000 0.25000\n   0   0   0   0.000   0.000\n   3   0   2 999.000   1.000\n",
      "crystal.res");
  ASSERT_EQ(c.message, "") << c.out;
  // (-1 0 2) and (1 0 -2) are Friedel mates: F 10, sigma 1/sqrt(2) after the doubling; (2 0 -4): 20, 0.5.
  EXPECT_EQ(c.file, "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n"
                    "   1  -1       10.000      0.707\n"
                    "   2  -2       20.000      0.500\n");
  EXPECT_NE(c.out.find("1 observations with a negative sigma were left out.\n"), std::string::npos) << c.out;
}

// Lines may end in LF, CRLF or a lone CR (classic Mac), in both files: each gives the same conversion
// as the LF file, all its reflections read.
TEST(ShelxFiles, LineEndsOfEveryKindReadAlike) {
  const std::string ins = P21C_INS;
  const std::string hkl = "   1   0   2  100.00   10.00\n   2   0   2   64.00    4.00\n   3   0  -4   25.00    1.00\n";
  const Converted lf = convert(ins, hkl);
  ASSERT_EQ(lf.message, "") << lf.out;
  // F = sqrt(I), sigma(F) = sigma(I) / 2F; h' = h, k' = l/2, and (3 -2) is the greater of itself and its mate.
  EXPECT_EQ(lf.file, "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n"
                     "   1   1       10.000      0.500\n"
                     "   2   1        8.000      0.250\n"
                     "   3  -2        5.000      0.100\n");
  const auto ended = [](std::string text, const std::string &end) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + end.size()))
      text.replace(at, 1, end);
    return text;
  };
  for (const std::string end : {"\r\n", "\r"}) {
    const Converted other = convert(ended(ins, end), ended(hkl, end));
    EXPECT_EQ(other.message, "") << other.out;
    EXPECT_EQ(other.file, lf.file) << (end == "\r" ? "CR" : "CRLF");
  }
}

// A CELL continued over many lines of '=' alone is one instruction.
TEST(ShelxFiles, ALongRunOfContinuationLinesIsOneInstruction) {
  std::string ins = "TITL long\nCELL 0.71073 7.0 =\n";
  for (int i = 0; i < 100000; ++i) ins += "  =\n";
  ins += "9.0 11.0 90 105 90\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nHKLF 4\nEND\n";
  const Converted c = convert(ins, ONE_REFLECTION);
  ASSERT_EQ(c.message, "") << c.out;
  EXPECT_EQ(c.file, "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n   1   1       10.000      0.500\n");
}

}  // namespace
