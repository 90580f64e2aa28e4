// Reflection files as journals distribute them: SHELX .fcf loops (LIST 4 intensities, LIST 3 amplitudes)
// and the HKLF text that a structure CIF carries, each with the cell and symmetry of its own block, the
// files refused, and the published file of a paper (examples/cu3182Isup2.hkl) in its three zones.
#include <gtest/gtest.h>
#include <array>             // for std::array
#include <cmath>             // for sqrt, fabs
#include <cstdlib>           // for abs
#include <map>               // for std::map
#include <ostream>           // for std::ostream, in PrintTo
#include <sstream>           // for std::istringstream
#include <string>            // for std::string
#include "core/state.h"      // for init_state
#include "import/mmcif.h"    // for convert_mmcif
#include "support/run.h"     // for make_temp_dir, read_file, write_file, source_path

namespace {

// A P21/c crystal, a = 7, b = 9, c = 11, beta = 105: its h0l zone is p2 with a' = 7, b' = c/2 = 5.5,
// gamma' = 105, h' = h, k' = l/2.
const std::string HEADER = "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n";
const std::string CELL = "_cell_length_a 7.0\n_cell_length_b 9.0(2)\n_cell_length_c 11.0\n_cell_angle_alpha 90\n"
                         "_cell_angle_beta 105.00(3)\n_cell_angle_gamma 90\n";
const std::string OPERATORS = "loop_\n _symmetry_equiv_pos_as_xyz\n 'x, y, z'\n '-x, y+1/2, -z+1/2'\n '-x, -y, -z'\n"
                              " 'x, -y+1/2, z+1/2'\n";
// What SHELXL writes as LIST 4: comment lines first, then Fc^2, Fo^2, sigma(Fo^2) and a status flag.
const std::string LIST4_HEAD = "#\n# h,k,l, Fc-squared, Fo-squared, sigma(Fo-squared) and status flag\n#\ndata_test\n"
                               "_shelx_refln_list_code 4\n";
const std::string LIST4_LOOP = "loop_\n _refln_index_h\n _refln_index_k\n _refln_index_l\n _refln_F_squared_calc\n"
                               " _refln_F_squared_meas\n _refln_F_squared_sigma\n _refln_observed_status\n";
const std::string LIST4_ROWS = "   1   0   2    98.00   100.00    10.00 o\n   2   0   2    60.00    64.00     4.00 o\n";
// F = sqrt(Fo^2) and sigma(F) = sigma(Fo^2) / 2F.
const std::string LIST4_FILE = HEADER + "   1   1       10.000      0.500\n   2   1        8.000      0.250\n";
// The same two reflections as HKLF 4 text.
const std::string HKLF4 = "   1   0   2  100.00   10.00\n   2   0   2   64.00    4.00\n   0   0   0    0.00    0.00\n";
const std::string RES = "TITL test\nCELL 0.71073 7.0 9.0 11.0 90 105 90\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nSFAC C\n"
                        "UNIT 4\nHKLF 4\nEND\n";

bool zone_three(int *zone) {
  *zone = 3;
  return true;
}

struct Converted {
  std::string name, message, out, file;
};

Converted convert(const std::string &text, const std::string &file_name = "data.fcf") {
  Converted c;
  const std::string dir = make_temp_dir("journal");
  c.name = dir + "/" + file_name;
  write_file(c.name, text);
  init_state();
  ::testing::internal::CaptureStdout();
  c.message = convert_mmcif(c.name, dir + "/from_hkl.in", zone_three);
  c.out = ::testing::internal::GetCapturedStdout();
  c.file = read_file(dir + "/from_hkl.in");
  return c;
}

std::string embedded(const std::string &block_head, const std::string &hkl, const std::string &res = "") {
  std::string text = "data_s\n" + block_head + "_shelx_hkl_file\n;\n" + hkl + ";\n";
  if (!res.empty()) text += "_shelx_res_file\n;\n" + res + ";\n";
  return text;
}

}  // namespace

// The kinds of journal file that are read, each giving the reflection file worked out above.
TEST(JournalFiles, FcfLoopsAndEmbeddedReflectionFilesAreRead) {
  const struct {
    const char *what;
    std::string text;
    std::string file;
  } cases[] = {
      {"LIST 4 with its operators", LIST4_HEAD + OPERATORS + CELL + LIST4_LOOP + LIST4_ROWS, LIST4_FILE},
      {"LIST 4 with the group's name", LIST4_HEAD + "_symmetry_space_group_name_H-M 'P 21/c'\n" + CELL + LIST4_LOOP +
                                           LIST4_ROWS, LIST4_FILE},
      {"LIST 4 with the group's Hall symbol", LIST4_HEAD + "_space_group_name_Hall '-P 2ybc'\n" + CELL + LIST4_LOOP +
                                                  LIST4_ROWS, LIST4_FILE},
      // LIST 3: F, sigma(F) and the calculated A and B; an unmeasured value is left out.
      {"LIST 3", "data_test\n_shelx_refln_list_code 3\n" + OPERATORS + CELL +
                     "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n_refln_F_sigma\n"
                     "_refln_A_calc\n_refln_B_calc\n1 0 2 10.0 0.5 9.1 0\n2 0 2 ? 0.5 7.9 0\n2 0 4 8.0 0.25 7.9 0\n",
       HEADER + "   1   1       10.000      0.500\n   2   2        8.000      0.250\n"},
      {"a structure CIF with the HKLF 4 text", embedded(CELL + "_space_group_name_H-M_alt 'P 1 21/c 1'\n", HKLF4),
       LIST4_FILE},
      // Without a cell and symmetry of its own the block takes them from its .res text, with HKLF's scale.
      {"a structure CIF with its .res text", embedded("", HKLF4, RES), LIST4_FILE},
      {"the .res text's HKLF 3 and scale", embedded("", HKLF4, std::string(RES).replace(RES.find("HKLF 4"), 6, "HKLF 3 0.5")),
       HEADER + "   1   1       50.000      5.000\n   2   1       32.000      2.000\n"},
  };
  for (const auto &c : cases) {
    const Converted r = convert(c.text);
    EXPECT_EQ(r.message, "") << c.what << "\n" << r.out;
    EXPECT_EQ(r.file, c.file) << c.what << "\n" << r.out;
  }
}

namespace {

struct RefusedCase {
  const char *label;
  std::string text;
  std::string message;  // after the file's name
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

class JournalRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JournalRefused, SaysWhy) {
  const RefusedCase &r = GetParam();
  const Converted c = convert(r.text);
  EXPECT_EQ(c.message, "\n\n\n" + c.name + r.message + ". Abort.\n") << c.out;
  EXPECT_EQ(c.file, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, JournalRefused,
    ::testing::Values(
        RefusedCase{"no_values", "data_test\n" + OPERATORS + CELL +
                                     "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n1 0 2 9\n",
                    " has reflections in block test but neither intensities (_refln_F_squared_meas, "
                    "_refln_intensity_meas) nor amplitudes (_refln_F_meas)"},
        RefusedCase{"no_cell", LIST4_HEAD + OPERATORS + LIST4_LOOP + LIST4_ROWS,
                    ", block test gives no cell (_cell_length_a ... _cell_angle_gamma)"},
        RefusedCase{"no_symmetry", LIST4_HEAD + CELL + LIST4_LOOP + LIST4_ROWS,
                    ", block test gives no symmetry (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz, a "
                    "space-group name or number)"},
        RefusedCase{"operator_unreadable", LIST4_HEAD + "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'x, y'\n" + CELL +
                                               LIST4_LOOP + LIST4_ROWS,
                    ", block test: the symmetry operator \"x, y\" cannot be read (expected exactly two commas in triplet)"},
        // Twice a quarter along b is half of it, which is not in the list.
        RefusedCase{"operators_no_group", LIST4_HEAD + "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/4, -z'\n" +
                                              CELL + LIST4_LOOP + LIST4_ROWS,
                    ", block test: the symmetry operators (_symmetry_equiv_pos_as_xyz) do not make a space group "
                    "(-x,y+1/4,-z after -x,y+1/4,-z is missing)"},
        // The head takes 5 lines, the operators 6, the cell 6, the loop's 8: the second row is line 27.
        RefusedCase{"decimal_comma", LIST4_HEAD + OPERATORS + CELL + LIST4_LOOP +
                                         "   1   0   2    98.00   100.00    10.00 o\n   2   0   2    60,00    64,00     4.00 o\n",
                    ", line 27: the value \"64,00\" of _refln_F_squared_meas is not a number"},
        RefusedCase{"amplitude_below_zero", "data_test\n" + OPERATORS + CELL +
                                                "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n"
                                                "_refln_F_sigma\n1 0 2 -10.0 0.5\n",
                    ", block test, reflection 1: an amplitude below zero"},
        RefusedCase{"embedded_without_cell", embedded("_space_group_name_H-M_alt 'P 1 21/c 1'\n", HKLF4),
                    ", block s gives no cell (_cell_length_a ... _cell_angle_gamma) and no _shelx_res_file to take it from"},
        RefusedCase{"embedded_without_symmetry", embedded(CELL, HKLF4),
                    ", block s gives no symmetry (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz, a "
                    "space-group name or number) and no _shelx_res_file to take it from"},
        RefusedCase{"embedded_reflection_unreadable",
                    embedded(CELL + "_space_group_name_H-M_alt 'P 1 21/c 1'\n", "   1   0   2  100.00   10.00\n   2   0   2   sixty    4.00\n"),
                    ", block s, _shelx_hkl_file, line 2: the columns (3I4, 2F8) do not hold h, k, l, I and sigma(I)"},
        RefusedCase{"embedded_res_without_cell", embedded("", HKLF4, "TITL x\nLATT 1\nHKLF 4\nEND\n"),
                    ", block s, _shelx_res_file has no CELL instruction"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

// The rows of the published file, read here independently: h k l Fc^2 Fo^2 sigma(Fo^2) status.
struct PublishedRow {
  int hkl[3];
  double fo2, sigma;
};
std::vector<PublishedRow> published_rows() {
  std::vector<PublishedRow> rows;
  std::istringstream in(read_file(source_path("examples/cu3182Isup2.hkl")));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    PublishedRow r;
    double fc2;
    std::string status;
    if (words >> r.hkl[0] >> r.hkl[1] >> r.hkl[2] >> fc2 >> r.fo2 >> r.sigma >> status) rows.push_back(r);
  }
  return rows;
}

}  // namespace

// The supplementary data of Acta Cryst. C78 (2022), CU3182, as the journal gives them: a LIST 4 .fcf
// named .hkl, P 21 21 21. Each zone (pgg, h' k' = h k, k l, h l) holds every reflection of the file with
// that index 0, once; a strong one (Fo^2 above 3 sigma) has |F| = sqrt(Fo^2) and sigma(F) = sigma / 2|F|.
TEST(JournalFiles, ThePublishedFileConvertsInItsThreeZones) {
  const std::vector<PublishedRow> rows = published_rows();
  ASSERT_EQ(rows.size(), 867u);
  const std::string text = read_file(source_path("examples/cu3182Isup2.hkl"));
  const std::string cells[3] = {"CELL 7.205700 11.079200 90.000000\n", "CELL 11.079200 41.234600 90.000000\n",
                                "CELL 7.205700 41.234600 90.000000\n"};
  for (int zone = 1; zone <= 3; ++zone) {
    SCOPED_TRACE(zone);
    const int zero = zone == 1 ? 2 : zone == 2 ? 0 : 1;
    const int first = zone == 2 ? 1 : 0, second = zone == 1 ? 1 : 2;
    std::map<std::array<int, 2>, PublishedRow> expected;
    for (const PublishedRow &r : rows)
      if (r.hkl[zero] == 0) expected[{std::abs(r.hkl[first]), std::abs(r.hkl[second])}] = r;
    const std::string dir = make_temp_dir("journal");
    write_file(dir + "/cu3182Isup2.hkl", text);
    init_state();
    static int asked;
    asked = zone;
    ::testing::internal::CaptureStdout();
    const std::string message = convert_mmcif(dir + "/cu3182Isup2.hkl", dir + "/from_hkl.in", [](int *z) {
      *z = asked;
      return true;
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(message, "") << out;
    std::istringstream in(read_file(dir + "/from_hkl.in"));
    std::string cell, symmetry;
    std::getline(in, cell);
    std::getline(in, symmetry);
    EXPECT_EQ(cell + "\n", cells[zone - 1]);
    EXPECT_EQ(symmetry, "SYMMETRY 8");
    size_t read = 0, strong = 0;
    int h, k;
    double f, sigma;
    while (in >> h >> k >> f >> sigma) {
      ++read;
      const auto found = expected.find({std::abs(h), std::abs(k)});
      ASSERT_NE(found, expected.end()) << h << " " << k;
      const PublishedRow &r = found->second;
      if (r.fo2 <= 5 * r.sigma) continue;  // below 5 sigma(I) the French-Wilson estimate
      ++strong;
      EXPECT_NEAR(f, std::sqrt(r.fo2), 0.0005) << h << " " << k;
      EXPECT_NEAR(sigma, r.sigma / (2 * std::sqrt(r.fo2)), 0.0005) << h << " " << k;
    }
    EXPECT_EQ(read, expected.size());
    EXPECT_GT(strong, expected.size() / 2);
  }
}
