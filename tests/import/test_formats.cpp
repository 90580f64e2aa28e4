// One P21/c structure written as MTZ, SHELX and mmCIF by the fixture tool: the three conversions of its
// h0l zone give the same reflection file, the one worked out from the tool's list of that zone.
#include <gtest/gtest.h>
#include <algorithm>          // for std::max
#include <array>              // for std::array
#include <cstdlib>            // for system
#include <map>                // for std::map
#include <sstream>            // for std::istringstream
#include <string>             // for std::string
#include "core/state.h"       // for init_state
#include "import/mmcif.h"     // for convert_mmcif
#include "import/shelx.h"     // for convert_shelx
#include "mtz/mtz.h"          // for convert_mtz
#include "support/run.h"      // for make_temp_dir, read_file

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
