// One P21/c structure written as MTZ, SHELX and mmCIF by the fixture tool: the three conversions of its
// h0l zone give the same reflection file, the one worked out from the tool's list of that zone.
#include <gtest/gtest.h>
#include <algorithm>          // for std::max
#include <array>              // for std::array
#include <cstdio>             // for snprintf, sscanf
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
std::string expected_file(const std::string &h0l) {
  std::map<std::array<int, 2>, std::string> lines;
  std::istringstream in(h0l);
  int h, l;
  double f, sigma;
  while (in >> h >> l >> f >> sigma) {
    const std::array<int, 2> index = std::max(std::array<int, 2>{h, l / 2}, std::array<int, 2>{-h, -l / 2});
    char line[80];
    std::snprintf(line, sizeof line, " % 3d % 3d % 12.3f % 10.3f\n", index[0], index[1], f, sigma);
    lines[index] = line;
  }
  std::string text = "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n";
  for (const auto &entry : lines) text += entry.second;
  return text;
}

}  // namespace

TEST(DataFormats, MtzShelxAndMmcifOfOneStructureGiveOneReflectionFile) {
  const std::string dir = make_temp_dir("formats");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  const std::string expected = expected_file(read_file(dir + "/crystal.h0l"));
  ASSERT_GT(expected.size(), 500u);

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
  for (const char *file : {"from_mtz.in", "from_hkl.in", "from_cif.in", "from_intensities.in"})
    EXPECT_EQ(read_file(dir + "/" + file), expected) << file;
}
