// Writing one zone as a reflection file: symmetry copies, merging, intensities made amplitudes, absences,
// limits, the zone question, and what the reflection file's reader would refuse.
#include <gtest/gtest.h>
#include <cmath>               // for exp, sqrt, fabs
#include <filesystem>          // for std::filesystem::create_directory, exists
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name
#include <cstdio>              // for snprintf
#include <string>              // for std::string
#include <utility>             // for std::pair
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

// The posterior mean and standard deviation of |F| given I and sigma(I) for a centric reflection with
// the Wilson prior of mean intensity wilson, p(F) ~ exp(-F^2 / 2 wilson) (French and Wilson 1978), by a
// plain sum over a fine grid of F.
std::pair<double, double> posterior(double i, double sigma, double wilson) {
  const double top = std::sqrt(std::fabs(i) + 12.0 * sigma) + 1.0;
  double s0 = 0, s1 = 0, s2 = 0;
  for (int n = 0; n < 200000; ++n) {
    const double f = (n + 0.5) * top / 200000;
    const double p = std::exp(-f * f / (2.0 * wilson) - (i - f * f) * (i - f * f) / (2.0 * sigma * sigma));
    s0 += p;
    s1 += p * f;
    s2 += p * f * f;
  }
  return {s1 / s0, std::sqrt(s2 / s0 - (s1 / s0) * (s1 / s0))};
}

// P21/c h0l is p2 with a' = a, b' = c/2 (the c glide halves c in projection), k' = l/2.
TEST(ZoneFile, MergesEquivalentsByWeightAndMakesIntensitiesAmplitudes) {
  const Written w = write(data_of("P 1 21/c 1", P21C_CELL,
                                  {{1, 0, 2, 100, 10},   // with its Friedel mate: mean 110.5, sigma 10/sqrt(2)
                                   {-1, 0, -2, 121, 10},
                                   {1, 0, -2, 400, 20},  // another reflection: F 20, sigma 20/40
                                   {2, 0, 2, -4, 16},    // I <= 0: the posterior amplitude
                                   {1, 0, 1, 50, 5},     // l odd: absent
                                   {0, 1, 0, 70, 7}},    // not in the zone
                                  true));
  ASSERT_EQ(w.message, "") << w.out;
  // sqrt(110.5) = 10.51190; 7.0710678 / (2 * 10.51190) = 0.33634. The prior of the one shell: the mean of
  // 110.5, 400 and -4 (168.83), which is above the mean sigma.
  const std::pair<double, double> weak = posterior(-4, 16, (110.5 + 400 - 4) / 3);
  char last[80];
  std::snprintf(last, sizeof last, "   2   1 % 12.3f % 10.3f\n", weak.first, weak.second);
  EXPECT_EQ(w.file, std::string("CELL 7.000000 5.500000 105.000000\nSYMMETRY 2\n"
                                "   1  -1       20.000      0.500\n"
                                "   1   1       10.512      0.336\n") +
                        last);
  EXPECT_NE(w.out.find("5 observations in zone h0l: 1 systematically absent, 0 outside the resolution limits; "
                       "4 merged into 3 unique reflections.\n"),
            std::string::npos)
      << w.out;
  EXPECT_NE(w.out.find("1 reflections with I below 5 sigma(I) were given the posterior mean of |F| (French and "
                       "Wilson).\n"),
            std::string::npos)
      << w.out;
}

// Below 3 sigma the posterior itself; above 5 sigma sqrt(I); between them no step anywhere, and a
// greater intensity never gives a smaller amplitude.
TEST(ZoneFile, IntensitiesBecomeAmplitudesByOneContinuousRule) {
  const struct {
    double i, sigma, wilson;
  } weak[] = {{-4, 16, 168.83}, {0, 1, 10}, {-3, 1, 10}, {2.9, 1, 10}, {1, 5, 2}, {-50, 2, 500}, {0.03, 1, 50}};
  for (const auto &c : weak) {
    double f, sigma;
    amplitude_of_intensity(c.i, c.sigma, c.wilson, &f, &sigma);
    const std::pair<double, double> want = posterior(c.i, c.sigma, c.wilson);
    EXPECT_NEAR(f, want.first, 1e-4 * want.first) << c.i << " " << c.sigma;
    EXPECT_NEAR(sigma, want.second, 1e-4 * want.second) << c.i << " " << c.sigma;
  }
  for (const double i : {5.0, 7.5, 100.0, 1.0e6}) {
    double f, sigma;
    amplitude_of_intensity(i, 1.0, 10.0, &f, &sigma);
    EXPECT_DOUBLE_EQ(f, std::sqrt(i));
    EXPECT_DOUBLE_EQ(sigma, 1.0 / (2.0 * std::sqrt(i)));
  }
  // The reflections (6,10,0) at +0.03 sigma and (0,12,0) at -0.06 sigma of a real data set once got 1.33
  // and 3.32: a step of 2.5 sigma(F) at I = 0.
  double previous = -1;
  for (int n = -1000; n <= 2000; ++n) {
    const double i = n * 0.01;
    double f, sigma;
    amplitude_of_intensity(i, 1.0, 10.0, &f, &sigma);
    ASSERT_GE(f, previous) << i;
    if (previous >= 0) {
      EXPECT_LT(f - previous, 0.01) << i;
    }
    previous = f;
  }
}

// The smallest case of a merged file: a P 4 2 2 file keeps 1 0 1 where the zone 0kl has its copy 0 1 1
// under the four-fold; the two zones, equal by the four-fold, get the same four reflections. In P 21 3 the
// three-fold takes 0 2 0 to 0 0 2: both are reflections of zone 0kl (pgg has no operator between them).
TEST(ZoneFile, EveryObservationCountsAtItsSymmetryCopiesInTheZone) {
  const std::vector<Observation> p422 = {{1, 0, 1, 11, 1}, {2, 0, 3, 23, 1}, {3, 0, 1, 31, 1}, {0, 0, 2, 2, 1}};
  const std::string four = "   0   2        2.000      1.000\n   1   1       11.000      1.000\n"
                           "   2   3       23.000      1.000\n   3   1       31.000      1.000\n";
  const struct {
    const char *group;
    std::vector<double> cell;
    std::vector<Observation> observations;
    int zone;
    std::string file, count;
  } cases[] = {
      {"P 4 2 2", {10, 10, 14, 90, 90, 90}, p422, 2, "CELL 10.000000 14.000000 90.000000\nSYMMETRY 6\n" + four,
       "4 observations in zone 0kl: 0 systematically absent, 0 outside the resolution limits; 4 merged into 4 "
       "unique reflections.\n"},
      {"P 4 2 2", {10, 10, 14, 90, 90, 90}, p422, 3, "CELL 10.000000 14.000000 90.000000\nSYMMETRY 6\n" + four,
       "4 observations in zone h0l"},
      // Observed twice, at 0 -2 0 and 2 0 0: each merged once into both reflections.
      {"P 21 3", {11, 11, 11, 90, 90, 90}, {{0, -2, 0, 10, 1}, {2, 0, 0, 12, 1}, {0, 1, 0, 50, 1}}, 2,
       "CELL 11.000000 11.000000 90.000000\nSYMMETRY 8\n   0   2       11.000      0.707\n"
       "   2   0       11.000      0.707\n",
       "3 observations in zone 0kl: 1 systematically absent, 0 outside the resolution limits; 2 merged into 2 "
       "unique reflections.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.group) + " zone " + std::to_string(c.zone));
    const Written w = write(data_of(c.group, c.cell, c.observations, false), c.zone);
    ASSERT_EQ(w.message, "") << w.out;
    EXPECT_EQ(w.file, c.file);
    EXPECT_NE(w.out.find(c.count), std::string::npos) << w.out;
  }
}

// What the program's reader would refuse in the written file is refused before it is written, with the
// reflection it is about; so is a zone that keeps nothing. The earlier file stays.
TEST(ZoneFile, WhatTheReaderWouldRefuseIsRefusedFirst) {
  std::vector<Observation> many;  // 40 x 51 unique h0l reflections of P21/c: more than the 1999 of p2
  for (int h = 1; h <= 40; ++h)
    for (int l = 0; l <= 100; l += 2) many.push_back(Observation{h, 0, l, 10, 1});
  const struct {
    const char *label, *group;
    std::vector<double> cell;
    std::vector<Observation> observations;
    const char *message;  // the beginning of the refusal, after its three line feeds
  } cases[] = {
      {"index_past_the_grid", "P 1 21/c 1", P21C_CELL, {{170, 0, 0, 10, 1}, {171, 0, 2, 10, 1}},
       "The reflection 171 0 2 (171 1 in zone h0l, d = 0.039 A) has an index beyond 170, the largest the map's "
       "grid of 1024 points holds: a high-resolution limit of 0.040 A leaves such reflections out. Abort.\n"},
      {"index_past_the_grid_as_l_over_2", "P 1 21/c 1", P21C_CELL, {{1, 0, 342, 10, 1}},
       "The reflection 1 0 342 (1 171 in zone h0l"},
      {"amplitude_past_1e16", "P 1 21/c 1", P21C_CELL, {{1, 0, 2, 10, 1}, {2, 0, 2, 2e16, 1}},
       "The reflection 2 0 2 (2 1 in zone h0l, d = 2.567 A) has the amplitude 2e+16, above the 1e16 a reflection file may "
       "hold. Abort.\n"},
      {"more_than_the_table", "P 1 21/c 1", P21C_CELL, many,
       "Zone h0l has 2040 unique reflections within the limits, more than the 1999 a file of plane group p2 may "
       "hold: a high-resolution limit of "},
      // a' = a/2; the reduced b' = |c + 3a/2| = sqrt(36 + 1.44 + 14.4 cos(100)) = 5.910962.
      {"thin_projected_cell", "C 1 2 1", {0.8, 5, 6, 90, 100, 90}, {{2, 0, 1, 10, 1}},
       "The projected cell of zone h0l (a'=0.400000 A, b'=5.910962 A, gamma'=91.533) has a length outside the "
       "0.5 to 10000 A of a reflection file. Abort.\n"},
      {"thin_cell", "P 1 21/c 1", {0.1, 0.1, 0.1, 90, 105, 90}, {{1, 0, 2, 10, 1}},
       "The cell of the data is impossible: a cell length is not between 0.5 and 10000 A. Abort.\n"},
      {"amplitudes_all_but_zero", "P 1 21/c 1", P21C_CELL, {{1, 0, 2, 0.004, 1}, {2, 0, 2, 0.0, 1}},
       "The amplitudes of zone h0l are all but zero (mean 0.002, largest 0.004), below the 0.01 a reflection "
       "file needs. Abort.\n"},
      {"none_in_the_zone", "P 1 21/c 1", P21C_CELL, {{1, 1, 1, 10, 1}},
       "None of the 1 observations of the data lies in zone h0l or has a symmetry copy there. Abort.\n"},
      {"all_absent", "P 1 21/c 1", P21C_CELL, {{1, 0, 1, 10, 1}, {-2, 0, 3, 10, 1}},
       "Every one of the 2 observations in zone h0l is systematically absent. Abort.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const Written w = write(data_of(c.group, c.cell, c.observations, false), 3);
    EXPECT_EQ(w.message.rfind(std::string("\n\n\n") + c.message, 0), 0u) << w.message;
    EXPECT_EQ(w.file, "earlier\n");
  }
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

// d(2 0 0) = a sin(beta) / 2 = 7 sin(105) / 2 = 3.38074 A. Limits that leave nothing are refused with the
// zone's range beside them, and the earlier file stays.
TEST(ZoneFile, ResolutionLimitsAreOnTheSpacingOfTheCell) {
  const struct {
    double low, high;
    const char *refusal;  // "" when the reflection is taken
  } cases[] = {{3.39, 3.38, ""},
               {3.38, 1.0, "(low 3.38 A, high 1.00 A): its reflections have d from 3.38 to 3.38 A. Abort.\n"},
               {10.0, 3.381, "(low 10.00 A, high 3.38 A): its reflections have d from 3.38 to 3.38 A. Abort.\n"},
               {1e10, 0, ""}};
  for (const auto &c : cases) {
    const Written w = write(data_of("P 1 21/c 1", P21C_CELL, {{2, 0, 0, 10, 1}}, false), 3, c.low, c.high);
    if (c.refusal[0] == '\0') {
      ASSERT_EQ(w.message, "") << w.out;
      EXPECT_NE(w.file.find("   2   0       10.000"), std::string::npos) << c.low << " " << c.high;
    } else {
      EXPECT_EQ(w.message, std::string("\n\n\nNo reflection of zone h0l lies within the resolution limits asked ") +
                               c.refusal);
      EXPECT_EQ(w.file, "earlier\n");
    }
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
