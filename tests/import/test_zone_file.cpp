// Writing one zone as a reflection file: merging, intensities made amplitudes, absences, limits and
// the zone question.
#include <gtest/gtest.h>
#include <filesystem>          // for std::filesystem::create_directory, exists
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "import/zone_file.h"  // for write_zone_file, ZoneData, Observation
#include "support/run.h"       // for make_temp_dir, read_file, write_file

namespace {

ZoneData data_of(const char *group, std::vector<double> cell, std::vector<Observation> observations,
                 bool intensities) {
  ZoneData data;
  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_name(group);
  data.ops = sg->operations();
  data.group_name = sg->xhm();
  data.cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  data.observations = std::move(observations);
  data.intensities = intensities;
  return data;
}

const std::vector<double> P21C_CELL = {7, 9, 11, 90, 105, 90};

int answer = 0;  // the zone given at the question; 0: no number
bool give_answer(int *zone) {
  *zone = answer;
  return answer != 0;
}

struct Written {
  std::string message, out, file;
};

Written write(const ZoneData &data, int zone_answer = 3, double low = 1e10, double high = 0) {
  const std::string dir = make_temp_dir("zone");
  answer = zone_answer;
  Written w;
  write_file(dir + "/from.in", "earlier\n");
  ::testing::internal::CaptureStdout();
  w.message = write_zone_file(data, dir + "/from.in", give_answer, low, high);
  w.out = ::testing::internal::GetCapturedStdout();
  w.file = read_file(dir + "/from.in");
  return w;
}

}  // namespace

// P21/c h0l is p2 with a' = a, b' = c/2 (the c glide halves c in projection), k' = l/2.
TEST(ZoneFile, MergesEquivalentsByWeightAndMakesIntensitiesAmplitudes) {
  const Written w = write(data_of("P 1 21/c 1", P21C_CELL,
                                  {{1, 0, 2, 100, 10},   // with its Friedel mate: mean 110.5, sigma 10/sqrt(2)
                                   {-1, 0, -2, 121, 10},
                                   {1, 0, -2, 400, 20},  // another reflection: F 20, sigma 20/40
                                   {2, 0, 2, -4, 16},    // I <= 0: F = 0.5 sqrt(16) = 2, sigma 16/(2 * 2)
                                   {1, 0, 1, 50, 5},     // l odd: absent
                                   {0, 1, 0, 70, 7}},    // not in the zone
                                  true));
  ASSERT_EQ(w.message, "") << w.out;
  // sqrt(110.5) = 10.51190; 7.0710678 / (2 * 10.51190) = 0.33634.
  EXPECT_EQ(w.file, "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n"
                    "   1  -1       20.000      0.500\n"
                    "   1   1       10.512      0.336\n"
                    "   2   1        2.000      4.000\n");
  EXPECT_NE(w.out.find("5 observations in zone h0l: 1 systematically absent, 0 outside the resolution limits; "
                       "4 merged into 3 unique reflections.\n"),
            std::string::npos)
      << w.out;
  EXPECT_NE(w.out.find("1 reflections with I <= 0 were given the amplitude 0.5 sqrt(sigma(I)) (at least 0.01).\n"),
            std::string::npos)
      << w.out;
}

TEST(ZoneFile, AmplitudesAreMergedByWeightOrPlainlyWithoutASigma) {
  const Written w = write(data_of("P 1 21/c 1", P21C_CELL,
                                  {{1, 0, 2, 10, 1},  // weights 1 and 1/4: (10 + 13/4) / 1.25 = 10.6, 1/sqrt(1.25)
                                   {-1, 0, -2, 13, 2},
                                   {2, 0, 4, 10, 0},  // one sigma 0: the plain mean 11, sqrt(0 + 0.25) / 2
                                   {-2, 0, -4, 12, 0.5}},
                                  false));
  ASSERT_EQ(w.message, "") << w.out;
  EXPECT_EQ(w.file, "CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n"
                    "   1   1       10.600      0.894\n"
                    "   2   2       11.000      0.250\n");
}

// d(2 0 0) = a sin(beta) / 2 = 7 sin(105) / 2 = 3.38074 A.
TEST(ZoneFile, ResolutionLimitsAreOnTheSpacingOfTheCell) {
  const struct {
    double low, high;
    bool taken;
  } cases[] = {{3.39, 3.38, true}, {3.38, 1.0, false}, {10.0, 3.381, false}, {1e10, 0, true}};
  for (const auto &c : cases) {
    const Written w = write(data_of("P 1 21/c 1", P21C_CELL, {{2, 0, 0, 10, 1}}, false), 3, c.low, c.high);
    ASSERT_EQ(w.message, "") << w.out;
    EXPECT_EQ(w.file.find("   2   0       10.000") != std::string::npos, c.taken) << c.low << " " << c.high;
  }
}

// A refused choice leaves the earlier file as it was.
TEST(ZoneFile, TheZoneQuestionAndItsRefusals) {
  const struct {
    const char *group;
    std::vector<double> cell;
    int answer;
    bool asked;
    const char *message;  // "" when the zone is written
  } cases[] = {
      {"P 1 21/c 1", P21C_CELL, 4, true, "\n\nUnrecognised zone selection. Abort.\n\n"},
      {"P 1 21/c 1", P21C_CELL, 0, true, "\n\nUnrecognised zone selection. Abort.\n\n"},
      {"P 32 2 1", {5, 5, 7, 90, 90, 120}, 1, true,
       "\n\nZone 1 (hk0) is not centric; the centric zones are 2 (0kl) and 3 (h0l). Abort.\n\n"},
      {"P 1 21 1", P21C_CELL, 1, false, ""},  // one centric zone: taken without a question
      {"P 1", {5, 6, 7, 80, 100, 110}, 3, false,
       "\n\n\nNo zone of space group P 1 is centric, so none projects onto a plane group this program works in. "
       "Abort.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.group) + " answer " + std::to_string(c.answer));
    const Written w = write(data_of(c.group, c.cell, {{1, 0, 2, 10, 1}}, false), c.answer);
    EXPECT_EQ(w.message, c.message);
    EXPECT_EQ(w.out.find("Select a zone (1-3) : ") != std::string::npos, c.asked) << w.out;
    if (c.message[0] != '\0') EXPECT_EQ(w.file, "earlier\n");
    else EXPECT_EQ(w.file.substr(0, 5), "CELL ");
  }
}

TEST(ZoneFile, AnUncreatableFileIsNamedWithItsReason) {
  const std::string dir = make_temp_dir("zone");
  std::filesystem::create_directory(dir + "/from.in");
  answer = 3;
  ::testing::internal::CaptureStdout();
  const std::string message = write_zone_file(data_of("P 1 21/c 1", P21C_CELL, {{1, 0, 2, 10, 1}}, false),
                                              dir + "/from.in", give_answer, 1e10, 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(message, "\n\n\nCan not create the file \"" + dir + "/from.in\": Is a directory. Abort.\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/from.in"));
}

TEST(ZoneFile, ACellWithoutTheGroupsSymmetryIsUsedWithAWarning) {
  const char *const warning =
      "Warning: the cell does not have the symmetry of the space group; the zones are projected from it as given.\n";
  for (const double b : {5.0, 5.1}) {  // a tetragonal cell needs a = b
    const Written w = write(data_of("P 4/m m m", {5, b, 7, 90, 90, 90}, {{1, 2, 0, 10, 1}}, false), 1);
    ASSERT_EQ(w.message, "") << w.out;
    EXPECT_EQ(w.out.find(warning) != std::string::npos, b != 5.0) << w.out;
  }
}
