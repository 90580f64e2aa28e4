// The map: coefficients against direct cosine sums, Patterson and Fourier peaks, the tile, levels, superposition, geometry.
#include <gtest/gtest.h>          // for TEST_F, EXPECT_*
#include <algorithm>              // for std::sort, std::max, std::min
#include <cmath>                  // for fabs, lround, round, pow, exp
#include <tuple>                  // for std::tuple
#include <cstdio>                 // for sscanf
#include <cstring>                // for memset
#include <fstream>                // for std::ifstream
#include <map>                    // for std::map
#include <sstream>                // for std::istringstream
#include <string>                 // for std::string, std::getline
#include "display/gl/gl.h"        // for COLOUR_BACKGROUND, COLOUR_LABEL, COLOUR_AXES
#include "display/map_panel.h"     // for draw_map_panel
#include "fourier/synthesis.h"    // for load and the steps of the map
#include "interact/map.h"         // for calc_plot_map, calc_plot_superposition
#include "map_fixture.h"          // for MapTest, build_table, direct_grid

// ---------------------------------------------------------------- Fourier maps against direct sums

struct CosineCase {
  const char *name;
  std::vector<TestRefl> unique;
  std::vector<IndexOp> ops;
};

class SingleWave : public MapTest, public ::testing::WithParamInterface<CosineCase> {};

// One signed reflection with F(000) = 0: the cosine waves of it and its copies, scaled to 999.
TEST_P(SingleWave, MapIsTheSumOfItsCosineWaves) {
  const CosineCase &c = GetParam();
  build_table(c.unique, c.ops);
  plan();
  ASSERT_EQ(grid_x, 64);
  ASSERT_EQ(grid_y, 64);
  calc_plot_map();
  expect_map_is_direct_sum();
}

INSTANTIATE_TEST_SUITE_P(
    Waves, SingleWave,
    ::testing::Values(
        // A general reflection: 2F cos 2pi(hx + ky) from it and its mate (-h, -k).
        CosineCase{"p2_general", {{2, 3, 5, true}, {10, 10, 1, false}}, P2_OPS},
        // On the h = 0 line both (0, k) and (0, -k) are loaded.
        CosineCase{"p2_h0", {{0, 3, 5, true}, {10, 10, 1, false}}, P2_OPS},
        // On the k = 0 line the mate (-h, 0) comes from the transform.
        CosineCase{"p2_k0", {{4, 0, -7, true}, {10, 10, 1, false}}, P2_OPS},
        CosineCase{"p2_negative_k", {{5, -4, -2, true}, {10, 10, 1, false}}, P2_OPS},
        // Four copies; (0, k) lands twice in the same place and counts once.
        CosineCase{"pmm_general", {{3, 2, 4, true}, {10, 10, 1, false}}, PMM_OPS},
        CosineCase{"pmm_h0", {{0, 2, 4, true}, {10, 10, 1, false}}, PMM_OPS}),
    [](const ::testing::TestParamInfo<CosineCase> &info) { return std::string(info.param.name); });

TEST_F(MapTest, SingleCosineAtGridPoints) {
  // In p2 the one wave 10 cos 2pi(2x + 3y), scaled: 999 where 2x + 3y is whole, -999 half way, 0 between.
  build_table({{2, 3, 5, true}, {10, 10, 1, false}}, P2_OPS);
  plan();
  calc_plot_map();
  EXPECT_NEAR(map_at(0, 0), 999, 0.01);
  EXPECT_NEAR(map_at(32, 0), 999, 0.01);   // x = 1/2
  EXPECT_NEAR(map_at(16, 0), -999, 0.01);  // x = 1/4
  EXPECT_NEAR(map_at(8, 0), 0, 0.01);      // x = 1/8
  EXPECT_NEAR(map_at(4, 8), -999, 0.01);   // 2/16 + 3/8 = 1/2
  EXPECT_NEAR(min_map, -999, 0.01);
  EXPECT_NEAR(scale_map, 999.0 / 10.0, 1e-3);
}

// A reflection whose sign was taken away leaves the Fourier map but stays in the Patterson map.
TEST_F(MapTest, UnsignedReflectionOnlyInPatterson) {
  build_table({{2, 3, 5, true}, {1, 1, 4, false}}, P2_OPS);
  plan();
  calc_plot_map();
  double maximum = 0;
  std::vector<double> fourier = direct_grid(false, &maximum);
  EXPECT_NEAR(map_at(5, 7), fourier[7 * 64 + 5] * 999 / maximum, 0.05);
  for (int n = 0; n < nof_refl; ++n) refl[n].phased = 0;
  calc_plot_map();
  std::vector<double> patterson = direct_grid(true, &maximum);
  for (int r = 0; r < grid_y; r += 7)
    for (int c = 0; c < grid_x; c += 5)
      EXPECT_NEAR(map_at(c, r), patterson[static_cast<size_t>(r) * grid_x + c] * 999 / maximum, 0.05);
}

// ---------------------------------------------------------------- the message of the map kind

struct MessageCase {
  const char *name;
  bool signed_map;
  int patt_stupid, two_patt, sum_super;
  const char *shown;  // the one line on standard output and in the message area, or "" for none
};

class MapMessage : public MapTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MapMessage, PattersonMapsSayWhichLevels) {
  const MessageCase &c = GetParam();
  build_table({{2, 3, 5, c.signed_map}, {10, 10, 1, false}}, P2_OPS);
  plan();
  PATT_STUPID = c.patt_stupid;
  TWO_PATT = c.two_patt;
  std::memset(text, 0, sizeof text);
  ::testing::internal::CaptureStdout();
  if (c.sum_super)
    calc_plot_superposition(MAP_SUM);
  else
    calc_plot_map();
  const std::string out = ::testing::internal::GetCapturedStdout();
  if (*c.shown) {
    EXPECT_EQ(out, std::string(c.shown) + "\n");
    EXPECT_STREQ(text[TEXT_ROWS - 1], std::string(c.shown).substr(0, TEXT_COLS - 1).c_str());
  } else {
    EXPECT_EQ(out, "");
    EXPECT_STREQ(text[TEXT_ROWS - 1], "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MapMessage,
    ::testing::Values(MessageCase{"fourier", true, 0, 0, 0, ""},
                      MessageCase{"fixed_set", false, 1, 0, 0, "Patterson shown. Patterson contour set shown."},
                      MessageCase{"two_percent", false, 0, 1, 0, "Patterson shown. Contours every 2% of origin peak."},
                      MessageCase{"four_percent", false, 0, 0, 0, "Patterson shown. Contours every 4% of origin peak."},
                      MessageCase{"superposition", false, 0, 0, 1, ""}),
    [](const ::testing::TestParamInfo<MessageCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Patterson and Fourier peaks

// Local maxima of the transform output, highest first, as (value, column, row).
static std::vector<std::tuple<float, int, int>> local_maxima(float (*at)(int, int)) {
  std::vector<std::tuple<float, int, int>> peaks;
  for (int r = 0; r < grid_y; ++r)
    for (int c = 0; c < grid_x; ++c) {
      const float v = at(c, r);
      bool top = true;
      for (int dr = -1; dr <= 1 && top; ++dr)
        for (int dc = -1; dc <= 1 && top; ++dc)
          if ((dr || dc) && at(c + dc, r + dr) > v) top = false;
      if (top) peaks.emplace_back(v, c, r);
    }
  std::sort(peaks.begin(), peaks.end(), [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
  return peaks;
}

// Distance in grid steps, per axis, between grid point (c, r) and fractional point (x, y), periodic.
static bool within_one_step(int c, int r, double x, double y) {
  double dx = c - x * grid_x, dy = r - y * grid_y;
  dx -= grid_x * std::round(dx / grid_x);
  dy -= grid_y * std::round(dy / grid_y);
  return std::fabs(dx) <= 1 && std::fabs(dy) <= 1;
}

TEST_F(MapTest, PattersonOfTwoAtomsPeaksAtTheInteratomicVectors) {
  // Atoms at +-r1 and +-r2 (p2). The vectors +-(r1 - r2) and +-(r1 + r2) occur twice each, the
  // vectors +-2 r1 and +-2 r2 once: the four highest peaks after the origin are the first four.
  const double x1 = 0.1, y1 = 0.2, x2 = 0.3, y2 = 0.05;
  std::vector<TestRefl> unique;
  for (int h = 0; h <= 10; ++h)
    for (int k = -10; k <= 10; ++k) {
      if (h == 0 && k <= 0) continue;
      const double f = 2 * (std::cos(2 * M_PI * (h * x1 + k * y1)) + std::cos(2 * M_PI * (h * x2 + k * y2))) *
                       std::exp(-0.02 * (h * h + k * k));
      unique.push_back({h, k, static_cast<float>(std::fabs(f)), false});
    }
  build_table(unique, P2_OPS);
  plan();
  calc_plot_map();
  const auto peaks = local_maxima(map_at);
  ASSERT_GE(peaks.size(), 5u);
  EXPECT_TRUE(within_one_step(std::get<1>(peaks[0]), std::get<2>(peaks[0]), 0, 0));
  EXPECT_NEAR(std::get<0>(peaks[0]), 999, 0.01);
  const double vectors[4][2] = {{x1 - x2, y1 - y2}, {x2 - x1, y2 - y1}, {x1 + x2, y1 + y2}, {-x1 - x2, -y1 - y2}};
  bool found[4] = {false, false, false, false};
  for (int p = 1; p <= 4; ++p)
    for (int v = 0; v < 4; ++v)
      if (within_one_step(std::get<1>(peaks[p]), std::get<2>(peaks[p]), vectors[v][0], vectors[v][1])) found[v] = true;
  for (int v = 0; v < 4; ++v) EXPECT_TRUE(found[v]) << "no peak at vector " << v;
}

// The known structure of the benchmark data: reflections, true signs, F(000) and the atoms.
struct KnownStructure {
  std::vector<TestRefl> unique;
  float f000 = 0;
  std::vector<std::pair<double, double>> atoms;
  float a = 0, b = 0, gamma = 0;
};

static KnownStructure read_known_structure(const std::string &in_name, const std::string &signs_name) {
  KnownStructure s;
  std::ifstream in(data_path(in_name));
  std::string text;
  std::getline(in, text);
  std::sscanf(text.c_str(), "CELL %f %f %f", &s.a, &s.b, &s.gamma);
  std::getline(in, text);  // SYMM
  std::map<std::pair<int, int>, float> amplitude;
  std::vector<std::pair<int, int>> order;
  int h, k;
  float F, sig;
  while (in >> h >> k >> F >> sig) {
    amplitude[{h, k}] = F;
    order.push_back({h, k});
  }
  std::ifstream signs(data_path(signs_name));
  std::map<std::pair<int, int>, int> sign;
  while (std::getline(signs, text)) {
    double x, y;
    int z, sgn;
    if (std::sscanf(text.c_str(), "# F000 %f", &F) == 1) s.f000 = F;
    if (std::sscanf(text.c_str(), "# atom %lf %lf %d", &x, &y, &z) == 3) s.atoms.push_back({x, y});
    if (text[0] != '#' && std::sscanf(text.c_str(), "%d %d %d", &h, &k, &sgn) == 3) sign[{h, k}] = sgn;
  }
  for (const auto &hk : order) s.unique.push_back({hk.first, hk.second, amplitude[hk] * sign.at(hk), true});
  return s;
}

TEST_F(MapTest, FourierMapWithTrueSignsPeaksAtTheAtoms) {
  const KnownStructure s = read_known_structure("p2_g64.in", "p2_g64.signs");
  ASSERT_EQ(s.unique.size(), 134u);
  ASSERT_EQ(s.atoms.size(), 6u);
  set_cell(s.a, s.b, s.gamma);
  build_table(s.unique, P2_OPS, s.f000);
  plan();
  ASSERT_EQ(grid_x, 64);
  ASSERT_EQ(grid_y, 64);
  calc_plot_map();
  expect_map_is_direct_sum();

  // Around each atom and its inversion copy, the highest value within two grid steps lies within one.
  // Only atoms at least 1.5 A from every other one: at this resolution closer atoms merge into one peak.
  std::vector<std::pair<double, double>> sites;
  for (const auto &atom : s.atoms) {
    sites.push_back(atom);
    sites.push_back({-atom.first, -atom.second});
  }
  const double cos_gamma = std::cos(s.gamma * M_PI / 180);
  int checked = 0;
  for (size_t n = 0; n < sites.size(); ++n) {
    double nearest = 1e9;
    for (size_t m = 0; m < sites.size(); ++m) {
      if (m == n) continue;
      double du = sites[m].first - sites[n].first, dv = sites[m].second - sites[n].second;
      du = (du - std::round(du)) * s.a;
      dv = (dv - std::round(dv)) * s.b;
      nearest = std::min(nearest, std::sqrt(du * du + dv * dv + 2 * du * dv * cos_gamma));
    }
    if (nearest < 1.5) continue;
    ++checked;
    const double x = sites[n].first, y = sites[n].second;
    const int c0 = static_cast<int>(std::lround(x * grid_x)), r0 = static_cast<int>(std::lround(y * grid_y));
    int best_c = c0, best_r = r0;
    for (int dr = -2; dr <= 2; ++dr)
      for (int dc = -2; dc <= 2; ++dc)
        if (map_at(c0 + dc, r0 + dr) > map_at(best_c, best_r)) best_c = c0 + dc, best_r = r0 + dr;
    EXPECT_TRUE(within_one_step(best_c, best_r, x, y)) << "atom at " << x << " " << y;
    EXPECT_GT(map_at(best_c, best_r), 500) << "atom at " << x << " " << y;
  }
  EXPECT_GE(checked, 4);
}

// ---------------------------------------------------------------- the tile

TEST_F(MapTest, TileRepeatsTheCellWithTheOriginAtHalfTheGrid) {
  // A grid of 64 by 70, so that a mix-up of the two axes shows.
  build_table({{2, 3, 5, true}, {7, -11, -3, true}, {0, 5, 2, true}, {10, 1, 1, true}}, P2_OPS, 4);
  plan();
  ASSERT_EQ(grid_x, 64);
  ASSERT_EQ(grid_y, 70);
  calc_plot_map();
  for (int i = 1; i <= 2 * grid_y; ++i)
    for (int j = 1; j <= 2 * grid_x; ++j) {
      const int r = ((i - grid_y / 2) % grid_y + grid_y) % grid_y + 1;
      const int c = ((j - grid_x / 2) % grid_x + grid_x) % grid_x + 1;
      ASSERT_EQ(Synth[1][i][j], Fobs_1[1][r][c]) << "tile " << i << " " << j;
      if (i <= grid_y) {
        ASSERT_EQ(Synth[1][i][j], Synth[1][i + grid_y][j]);
      }
      if (j <= grid_x) {
        ASSERT_EQ(Synth[1][i][j], Synth[1][i][j + grid_x]);
      }
    }
  EXPECT_EQ(Synth[1][grid_y / 2][grid_x / 2], Fobs_1[1][1][1]);
  float top = -1e9f, bottom = 1e9f;
  for (int i = 1; i <= 2 * grid_y; ++i)
    for (int j = 1; j <= 2 * grid_x; ++j) top = std::max(top, Synth[1][i][j]), bottom = std::min(bottom, Synth[1][i][j]);
  EXPECT_NEAR(top, 999, 0.01);
  EXPECT_EQ(bottom, min_map);
}

// ---------------------------------------------------------------- coefficients

TEST_F(MapTest, LoadPlacesCoefficientsInTheHalfSpectrum) {
  build_table({{0, 5, 2, true}, {3, -4, -6, true}, {1, 1, 4, false}, {10, 11, 1, true}}, P2_OPS, -3);
  plan();
  ASSERT_EQ(grid_y, 70);
  float **rows = Fobs_1[1];
  load(0);
  EXPECT_EQ(rows[6][1], 2);                  // (0, 5) at row k + 1
  EXPECT_EQ(rows[grid_y - 5 + 1][1], 2);     // (0, -5) at row k + 1 + grid_y
  EXPECT_EQ(rows[grid_y - 4 + 1][7], -6);    // (3, -4): column 2h + 1
  EXPECT_EQ(rows[5][7], 0);                  // its mate (-3, 4) is not loaded
  EXPECT_EQ(rows[2][3], 0);                  // unsigned in the Fourier map
  EXPECT_EQ(rows[1][1], -3);                 // F(000) itself
  load(1);
  EXPECT_EQ(rows[2][3], 16);                 // F squared in the Patterson map
  EXPECT_EQ(rows[grid_y - 4 + 1][7], 36);
  EXPECT_EQ(rows[1][1], -9);                 // F(000) squared with its sign
  refl[nof_refl].F = 3;
  load(1);
  EXPECT_EQ(rows[1][1], 9);
  for (int r = 1; r <= grid_y; ++r)
    for (int c = 2; c <= grid_x + 2; c += 2) ASSERT_EQ(rows[r][c], 0) << "imaginary part at " << r << " " << c;
}

// ---------------------------------------------------------------- maps without a scale

TEST_F(MapTest, MapOfZerosShowsNoContours) {
  // Fourier map of one signed reflection of amplitude 0 and F(000) = 0; then the same as Patterson.
  build_table({{2, 3, 0, true}, {10, 10, 0, false}}, P2_OPS);
  plan();
  for (int round = 0; round < 2; ++round) {
    std::vector<GlCall> calls;
    gl_record(&calls);
    calc_plot_map();
    gl_record(nullptr);
    // The frame is drawn, no contour piece.
    int frame = 0;
    for (const GlCall &call : calls) {
      if (call.op == GlOp::Draw && call.colour == COLOUR_AXES) ++frame;
      ASSERT_FALSE((call.op == GlOp::Draw || call.op == GlOp::Point) && call.colour != COLOUR_AXES);
    }
    EXPECT_EQ(frame, 4);
    EXPECT_EQ(max_map, 0);
    EXPECT_EQ(scale_map, 0);
    EXPECT_EQ(min_map, 0);
    ASSERT_GT(nof_contours, 0);
    for (int i = 1; i <= 2 * grid_y; ++i)
      for (int j = 1; j <= 2 * grid_x; ++j) {
        ASSERT_EQ(Synth[1][i][j], 0) << "tile " << i << " " << j;
        ASSERT_LT(Synth[1][i][j], contours[0]);
      }
    refl[0].phased = refl[1].phased = refl[2].phased = refl[3].phased = 0;
  }
}

TEST_F(MapTest, NegativeMaximumLiftsTheWholeMapAboveTheLevels) {
  // F(000) far below zero: every value is negative, the scale too, and every scaled value is 999 or more.
  build_table({{2, 3, 5, true}, {10, 10, 1, false}}, P2_OPS, -1000);
  plan();
  calc_plot_map();
  EXPECT_LT(max_map, 0);
  EXPECT_LT(scale_map, 0);
  EXPECT_NEAR(min_map, 999, 0.01);
  for (int i = 1; i <= 2 * grid_y; ++i)
    for (int j = 1; j <= 2 * grid_x; ++j) ASSERT_GT(Synth[1][i][j], contours[nof_contours - 1]);
}

// ---------------------------------------------------------------- contour levels

struct LevelCase {
  const char *name;
  bool signed_map;
  int patt_stupid, two_patt, default_nof_contours;
  int count;
  float first, step;  // step 0: the fixed Patterson set
  int sum_super = 0, min_super = 0;
};

class Levels : public MapTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, LevelSetOfTheMapKind) {
  const LevelCase &c = GetParam();
  build_table({{2, 3, 5, c.signed_map}}, P2_OPS);
  PATT_STUPID = c.patt_stupid;
  TWO_PATT = c.two_patt;
  Default_nof_contours = c.default_nof_contours;
  map_shown = c.sum_super ? MAP_SUM : c.min_super ? MAP_MINIMUM : MAP_PATTERSON;
  set_contour_levels();
  map_shown = MAP_PATTERSON;
  ASSERT_EQ(nof_contours, c.count);
  for (int i = 0; i < c.count; ++i) {
    const double expected = c.step > 0 ? c.first + i * double(c.step) : std::pow(1.5, i + 1);
    EXPECT_NEAR(contours[i], expected, c.step > 0 ? 2e-3 : 1e-3 * expected) << "level " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Levels,
    ::testing::Values(LevelCase{"fourier_2", true, 0, 0, 2, 3, 0.001f, 333},
                      LevelCase{"fourier_7", true, 0, 0, 7, 8, 0.001f, 124.875f},
                      LevelCase{"fourier_39", true, 0, 0, 39, 40, 0.001f, 24.975f},
                      // The choice of set follows the signs alone.
                      LevelCase{"fourier_despite_patterson_option", true, 1, 0, 7, 8, 0.001f, 124.875f},
                      LevelCase{"patterson_fixed", false, 1, 0, 7, 17, 1.5f, 0},
                      LevelCase{"patterson_2_percent", false, 0, 1, 7, 20, 0.001f, 20},
                      LevelCase{"patterson_4_percent", false, 0, 0, 7, 25, 0.001f, 40},
                      // The superposition functions, on their own maximum: the Sum one level every 10%,
                      // the Minimum one every 20%, whatever the Patterson option.
                      LevelCase{"sum_10_percent", false, 0, 0, 7, 10, 0.001f, 99.9f, 1, 0},
                      LevelCase{"minimum_20_percent", false, 0, 0, 7, 5, 0.001f, 199.8f, 0, 1},
                      LevelCase{"minimum_despite_patterson_option", false, 1, 0, 7, 5, 0.001f, 199.8f, 0, 1},
                      LevelCase{"sum_despite_2_percent_option", false, 0, 1, 7, 10, 0.001f, 99.9f, 1, 0}),
    [](const ::testing::TestParamInfo<LevelCase> &info) { return std::string(info.param.name); });

TEST_F(MapTest, FixedPattersonLevelsArePowersOfOneAndAHalf) {
  build_table({{2, 3, 5, false}}, P2_OPS);
  PATT_STUPID = 1;
  set_contour_levels();
  ASSERT_EQ(nof_contours, 17);
  // The levels 1.5^1 .. 1.5^17. Up to 1.5^7 = 2187/128 they are exact in single precision; from 1.5^8 on
  // the set keeps them cut to three to five decimals, each less than 1e-4 away (1.5^8 = 25.62890625 is
  // kept as 25.629, 1.5^15 = 437.89389038 as 437.8938).
  double power = 1;
  for (int i = 0; i < 17; ++i) {
    power *= 1.5;
    if (i < 7)
      EXPECT_EQ(contours[i], static_cast<float>(power)) << "level " << i;
    else
      EXPECT_NEAR(contours[i], power, 1e-4) << "level " << i;
  }
}

// ---------------------------------------------------------------- superposition

class Superposition : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    std::vector<TestRefl> unique;
    for (int h = 0; h <= 10; ++h)
      for (int k = -10; k <= 10; ++k)
        if (h > 0 || k > 0) unique.push_back({h, k, static_cast<float>(1 + (3 * h + 7 * k + 40) % 11), false});
    build_table(unique, P2_OPS, 20);
    plan();
  }
  // Unscaled Patterson value at grid step (u, v), from the direct sum.
  static double P(int u, int v) { return direct_map(((u % 64) + 64) % 64, ((v % 64) + 64) % 64, true); }
};

TEST_F(Superposition, SumAtTheCellOriginCombinesPointsHalfAVectorEachWay) {
  SUPERPOS_X = 0.3f;
  SUPERPOS_Y = 0.2f;
  calc_plot_superposition(MAP_SUM);
  EXPECT_FLOAT_EQ(SUPERPOS_X, 19.2f);
  EXPECT_FLOAT_EQ(SUPERPOS_Y, 12.8f);
  // Fobs_1 keeps the unscaled Patterson function.
  EXPECT_NEAR(map_at(-9, -6), P(-9, -6), 1e-4 * std::fabs(P(0, 0)));
  // Truncation toward zero of -9.6, -6.4 and 9.6, 6.4.
  const double expected = (P(-9, -6) + P(9, 6)) * scale_map;
  EXPECT_NEAR(Synth[1][grid_y / 2][grid_x / 2], expected, 0.05);
  EXPECT_NEAR(Synth[1][grid_y / 2][grid_x / 2], (map_at(-9, -6) + map_at(9, 6)) * scale_map, 1e-3);
  float top = -1e9f;
  for (int i = 1; i <= 2 * grid_y; ++i)
    for (int j = 1; j <= 2 * grid_x; ++j) top = std::max(top, Synth[1][i][j]);
  EXPECT_NEAR(top, 999, 0.01);
  // The Sum function is contoured on its own maximum, every 10% of it.
  EXPECT_EQ(nof_contours, 10);
}

// The superposition names the map on the screen; the next map of the signs (CLEAR) is the Patterson map again.
TEST_F(Superposition, NextMapOfTheSignsIsThePattersonMap) {
  SUPERPOS_X = 0.3f;
  SUPERPOS_Y = 0.2f;
  calc_plot_superposition(MAP_MINIMUM);
  EXPECT_EQ(map_shown, MAP_MINIMUM);
  EXPECT_EQ(nof_contours, 5);  // every 20% of its maximum
  calc_plot_map();
  EXPECT_EQ(map_shown, MAP_PATTERSON);
  EXPECT_EQ(nof_contours, 25);  // every 4% of the origin peak
  EXPECT_NEAR(Synth[1][grid_y / 2][grid_x / 2], 999, 0.01);  // the origin peak, not a superposition
}

TEST_F(Superposition, MinimumTakesTheSmallerOfTheTwo) {
  SUPERPOS_X = 0.3f;
  SUPERPOS_Y = 0.2f;
  calc_plot_superposition(MAP_MINIMUM);
  const float a = map_at(-9, -6), b = map_at(9, 6);
  EXPECT_FLOAT_EQ(Synth[1][grid_y / 2][grid_x / 2], std::min(a, b) * scale_map);
}

TEST_F(Superposition, VectorIsTakenModuloTheCell) {
  SUPERPOS_X = 0.3f;
  SUPERPOS_Y = 0.2f;
  calc_plot_superposition(MAP_SUM);
  std::vector<float> first(&Synth[1][1][1], &Synth[1][1][1] + 4 * grid_x * grid_y);
  SUPERPOS_X = -0.7f;
  SUPERPOS_Y = 1.2f;
  calc_plot_superposition(MAP_SUM);
  EXPECT_NEAR(SUPERPOS_X, 19.2f, 1e-4);
  EXPECT_NEAR(SUPERPOS_Y, 12.8f, 1e-4);
  for (size_t n = 0; n < first.size(); ++n) ASSERT_EQ((&Synth[1][1][1])[n], first[n]) << "element " << n;
}

// A vector that is not a number takes no row or column from it: the map is that of the null vector.
TEST_F(Superposition, VectorThatIsNotANumberCountsAsTheOrigin) {
  SUPERPOS_X = SUPERPOS_Y = 0.0f;
  calc_plot_superposition(MAP_SUM);
  std::vector<float> origin(&Synth[1][1][1], &Synth[1][1][1] + 4 * grid_x * grid_y);
  const float bad[][2] = {{NAN, 0.2f}, {0.3f, INFINITY}, {-INFINITY, NAN}};
  for (const auto &v : bad) {
    SUPERPOS_X = v[0];
    SUPERPOS_Y = v[1];
    calc_plot_superposition(MAP_SUM);
    const float expect_x = std::isfinite(v[0]) ? 19.2f : 0.0f, expect_y = std::isfinite(v[1]) ? 12.8f : 0.0f;
    EXPECT_NEAR(SUPERPOS_X, expect_x, 1e-4);
    EXPECT_NEAR(SUPERPOS_Y, expect_y, 1e-4);
    if (!std::isfinite(v[0]) && !std::isfinite(v[1])) {
      for (size_t n = 0; n < origin.size(); ++n) ASSERT_EQ((&Synth[1][1][1])[n], origin[n]) << "element " << n;
    }
  }
}

// ---------------------------------------------------------------- panel geometry

struct GeometryCase {
  double gamma;
};

class PanelGeometry : public MapTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PanelGeometry, CellKeepsItsShapeCentredInThePanel) {
  set_cell(10.0f, 12.5f, GetParam().gamma);
  set_panel_geometry();
  // The panel right of the left column (1280 / 2.8 wide, then a gap of 10), below the header band (four
  // rows of text from 17 below the top, 15 apart: 1024 - 69 = 955). The box of a cell drawn with
  // b upright and a at gamma from b: a sin(gamma) wide; b - a cos(gamma) high, which from 90 degrees on
  // is the height of the cell's outline (the a edge falls by -a cos(gamma)); below 90 degrees the a edge
  // rises and the oblique tile reaches beyond the box.
  const double g = GetParam().gamma * M_PI / 180;
  const double width = 1280 - 1280 / 2.8 - 10, height = 955;
  const double xo = 10 * std::sin(g), yo = 12.5 - 10 * std::cos(g);
  const double s = std::min(width / xo, height / yo);
  EXPECT_NEAR(synthWidth, width, 1e-3);
  EXPECT_NEAR(synthHeight, height, 1e-3);
  EXPECT_NEAR(Xorth, xo, 1e-4);
  EXPECT_NEAR(Yorth, yo, 1e-4);
  EXPECT_NEAR(Xscale, s * xo, 1e-2);
  EXPECT_NEAR(Yscale, s * yo, 1e-2);
  EXPECT_NEAR(synthXstart, 1280 / 2.8 + 10 + (width - s * xo) / 2, 1e-2);
  EXPECT_NEAR(synthYstart, (height - s * yo) / 2, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Gamma, PanelGeometry, ::testing::Values(GeometryCase{90}, GeometryCase{105}, GeometryCase{75}),
                         [](const ::testing::TestParamInfo<GeometryCase> &info) {
                           return "gamma_" + std::to_string(static_cast<int>(info.param.gamma));
                         });

TEST_F(MapTest, PanelGeometryKnownValues) {
  // The panel is 1280 - 457.14 - 10 = 812.857 wide and 955 high (below the header band's four rows).
  set_panel_geometry();  // gamma 90: 10 by 12.5 at 955 / 12.5 = 76.4 pixels per A, the height binds
  EXPECT_NEAR(Yscale, 955, 1e-2);
  EXPECT_NEAR(Xscale, 764, 1e-2);          // 10 * 76.4
  EXPECT_NEAR(synthXstart, 491.57, 1e-2);  // 467.14 + (812.857 - 764) / 2
  EXPECT_NEAR(synthYstart, 0, 1e-3);
  set_cell(10.0f, 10.0f, 90);
  set_panel_geometry();  // 10 by 10: the width binds at 81.2857 pixels per A
  EXPECT_NEAR(Xscale, 812.857, 1e-2);
  EXPECT_NEAR(synthYstart, 71.07, 1e-2);   // (955 - 812.857) / 2
  set_cell(10.0f, 12.5f, 105);
  set_panel_geometry();  // gamma 105: 9.6593 by 12.5 + 2.5882 = 15.0882 at 63.294 pixels per A, the height binds
  EXPECT_NEAR(Yscale, 955, 1e-2);
  EXPECT_NEAR(Xscale, 611.38, 1e-1);       // 9.6593 * 63.294
  EXPECT_NEAR(synthYstart, 0, 1e-3);
}

// ---------------------------------------------------------------- drawing

TEST_F(MapTest, MapBoxIsClearedAndContouredThenTheHeaderBandIsDrawnOverItsOwnBackground) {
  build_table({{2, 3, 5, true}, {10, 10, 1, false}}, P2_OPS);
  plan();
  std::vector<GlCall> calls;
  gl_record(&calls);
  calc_plot_map();
  gl_record(nullptr);
  ASSERT_GE(calls.size(), 3u);
  // The map's part of the panel: from the left column and its gap (1280 / 2.8 + 10 = 467.14) to the right
  // edge, up to the header band's lower edge (955, below its four rows).
  EXPECT_EQ(calls[0].op, GlOp::Color);
  EXPECT_EQ(calls[0].colour, COLOUR_BACKGROUND);
  EXPECT_EQ(calls[1].op, GlOp::Box);
  EXPECT_EQ(calls[1].x, 467);
  EXPECT_EQ(calls[1].y, 0);
  EXPECT_EQ(calls[1].x2, 1280);
  EXPECT_EQ(calls[1].y2, 955);
  // The contouring, which starts with the frame colour, then the band: its background box from 956 to the
  // top, then text only. Nothing of the map is drawn after the band.
  EXPECT_EQ(calls[2].op, GlOp::Color);
  EXPECT_EQ(calls[2].colour, COLOUR_AXES);
  size_t band = calls.size();
  for (size_t i = 2; i < calls.size(); ++i)
    if (calls[i].op == GlOp::Box && calls[i].y == 956 && calls[i].y2 == 1024) band = i;
  ASSERT_LT(band, calls.size());
  EXPECT_EQ(calls[band].colour, COLOUR_BACKGROUND);
  for (size_t i = band + 1; i < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].op == GlOp::Color || calls[i].op == GlOp::Cmov || calls[i].op == GlOp::Text) << i;
    if (calls[i].op == GlOp::Cmov) {
      EXPECT_GT(calls[i].y - 3, 955) << i;
    }
  }
  // Every line and point of the map lies below the band.
  for (size_t i = 2; i < band; ++i)
    if (calls[i].op == GlOp::Move || calls[i].op == GlOp::Draw || calls[i].op == GlOp::Point) {
      EXPECT_LE(calls[i].y, 955) << i;
    }
}
