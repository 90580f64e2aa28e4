// The grid: allowed sizes, index maxima, the grid of the data and of DETAIL changes, and the aborts.
#include <gtest/gtest.h>          // for TEST, TEST_F, EXPECT_*, EXPECT_EXIT
#include <cstring>                // for strcmp
#include <string>                 // for std::string, to_string
#include <vector>                 // for std::vector
#include <unistd.h>               // for dup2
#include "fourier/grid.h"         // for get_grid, index_maxima, plan_fft, change_grid
#include "fourier/tensor.h"       // for free_f3tensor
#include "map_fixture.h"          // for MapTest

struct GridCase {
  double x;
  int grid;
};

class GetGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(GetGrid, FirstAllowedSizeNotBelow) { EXPECT_EQ(get_grid(GetParam().x), GetParam().grid) << GetParam().x; }

INSTANTIATE_TEST_SUITE_P(
    Sizes, GetGrid,
    ::testing::Values(GridCase{0, 1}, GridCase{0.5, 1}, GridCase{1, 1}, GridCase{3, 4}, GridCase{60, 60},
                      GridCase{64, 64}, GridCase{64.001, 70}, GridCase{66, 70}, GridCase{150, 160},
                      GridCase{180, 192}, GridCase{700, 768}, GridCase{800, 840}, GridCase{900, 960},
                      GridCase{1000, 1024}, GridCase{1020, 1024}, GridCase{1024, 1024},
                      // Compared in single precision: a hair above 64 that rounds to 64 is 64.
                      GridCase{64.0000001, 64}));

TEST(GetGridDeathTest, OutOfRangeEndsTheProgram) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        get_grid(1026);
      },
      ::testing::ExitedWithCode(1), "^\n\n\nGrid size greater than 1024 [?][?][?] Abort.\n\n$");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        get_grid(-1);
      },
      ::testing::ExitedWithCode(1), "^Negative number for grid size determination[?] Panic.\n\n$");
}

TEST(GoodNumbers, AreTheSmoothEvenSizes) {
  // 1 and every 2^a 3^b 5^c 7^d up to 1024 with a >= 1 and b, c, d at most 1, ascending.
  std::vector<int> expected = {1};
  for (int n = 2; n <= 1024; n += 2) {
    int m = n;
    while (m % 2 == 0) m /= 2;
    for (int p : {3, 5, 7})
      if (m % p == 0) m /= p;
    if (m == 1) expected.push_back(n);
  }
  ASSERT_EQ(expected.size(), static_cast<size_t>(NOF_GOOD_NUMBERS));
  for (int i = 0; i < NOF_GOOD_NUMBERS; ++i) EXPECT_EQ(good_numbers[i], expected[i]);
}

TEST_F(MapTest, IndexMaximaOverTheWholeTableAndOnTheAxes) {
  build_table({{3, 0, 1, false}, {0, 4, 1, false}, {7, -9, 1, false}, {5, 2, 1, false}}, P2_OPS, 50);
  refl[1].k = 4.0004f;   // read values truncate toward zero
  refl[4].h = -3.0004f;  // the copy of (3, 0)
  refl[8].h = 30;        // the F(000) record is not looked at
  refl[8].k = 30;
  index_maxima();
  EXPECT_EQ(max_h, 7);
  EXPECT_EQ(max_k, 9);
  EXPECT_EQ(max_h_axis, 3);
  EXPECT_EQ(max_k_axis, 4);
}

TEST_F(MapTest, IndexMaximaWithoutAxisReflections) {
  build_table({{7, -9, 1, false}, {5, 2, 1, false}}, P2_OPS);
  index_maxima();
  EXPECT_EQ(max_h_axis, max_h);
  EXPECT_EQ(max_k_axis, max_k);
  EXPECT_EQ(max_h_axis, 7);
  EXPECT_EQ(max_k_axis, 9);
}

TEST_F(MapTest, PlanMakesArraysOfTheGridAndShowsIt) {
  // max_h 10 gives 60, raised to 64; max_k 11 gives 66, hence 70.
  build_table({{10, 1, 1, false}, {1, 11, 1, false}}, P2_OPS);
  testing::internal::CaptureStdout();
  plan();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(grid_x, 64);
  EXPECT_EQ(grid_y, 70);
  EXPECT_NE(out.find("Grid for FFT will be 64 70 along h and k.\n"), std::string::npos) << out;
  ASSERT_NE(pinv, nullptr);
  EXPECT_EQ(&Fobs_1[1][70][66] - &Fobs_1[1][1][1], 70 * 66 - 1);
  EXPECT_EQ(&Synth[1][140][128] - &Synth[1][1][1], 140 * 128 - 1);
}

// Each step of ++GRID-- goes to another grid: DETAIL moves on past the values that give the same one.
// Expected grids from the allowed sizes (1, 2, 4, ..., 56, 60, 64, 70, 80, 84, 96, 112, 120, ...) with at
// least 64 points: largest index 9 gives 54 -> 64 at DETAIL 6, 63 -> 64 at 7, 72 -> 80 at 8, 81 -> 84 at
// 9; largest index 20 gives 120 at 6, 100 -> 112 at 5, 80 at 4.
TEST_F(MapTest, EveryGridStepGoesToAnotherGridOrIsRefused) {
  struct Step {
    int step;
    bool done;
    float detail;  // DETAIL after the step
    int grid;      // grid_x = grid_y after it
    const char *refusal;
  };
  const struct {
    int largest;
    std::vector<Step> steps;
  } cases[] = {
      {9,
       {{+1, true, 8, 80, nullptr},
        {+1, true, 9, 84, nullptr},
        {-1, true, 8, 80, nullptr},
        {-1, true, 7, 64, nullptr},
        {-1, false, 7, 64, "No coarser grid: 64 by 64 points is the least.\n"},
        {+1, true, 8, 80, nullptr}}},
      {20,
       {{-1, true, 5, 112, nullptr},
        {-1, true, 4, 80, nullptr},
        {-1, false, 4, 80, "No coarser grid: 4 points per index is the least.\n"},
        {+1, true, 5, 112, nullptr}}},
  };
  for (const auto &c : cases) {
    if (Fobs_1) {
      free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
      free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
    }
    build_table({{c.largest, c.largest, 1, false}}, P2_OPS);
    DETAIL = 6;
    plan();
    for (const Step &s : c.steps) {
      SCOPED_TRACE(testing::Message() << "largest index " << c.largest << ", step " << s.step << " to DETAIL " << s.detail);
      float ***arrays = Fobs_1;
      const rfftwnd_plan old_plan = pinv;
      testing::internal::CaptureStdout();
      EXPECT_EQ(change_grid(s.step), s.done);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(DETAIL, s.detail);
      EXPECT_EQ(grid_x, s.grid);
      EXPECT_EQ(grid_y, s.grid);
      const std::string announced = "Grid for FFT will be " + std::to_string(s.grid) + " " + std::to_string(s.grid) + " along h and k.";
      if (s.done) {
        EXPECT_EQ(out.rfind(announced + "\n", 0), 0u) << out;
      } else {
        // Refused: one message, the same arrays and plan.
        EXPECT_EQ(out, s.refusal);
        EXPECT_EQ(Fobs_1, arrays);
        EXPECT_EQ(pinv, old_plan);
      }
    }
  }
}

TEST_F(MapTest, ChangeGridBeyond1024IsRefusedAndKeepsTheMap) {
  // max_h 100 at DETAIL 10 is 1000, grid 1024; one more step asks for 1100.
  build_table({{100, 1, 1, true}}, P2_OPS);
  index_maxima();
  DETAIL = 10;
  grid_x = grid_y = 64;
  Fobs_1 = f3tensor(1, 1, 1, 64, 1, 66);
  Synth = f3tensor(1, 1, 1, 128, 1, 128);
  Synth[1][5][7] = 123.0f;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(change_grid(+1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No finer grid: it would exceed 1024 points.\n");
  EXPECT_EQ(DETAIL, 10);
  EXPECT_EQ(grid_x, 64);
  EXPECT_EQ(Synth[1][5][7], 123.0f);  // the arrays were not released
  EXPECT_EQ(refl[0].phased, 1.0f);
}
