// The grid: allowed sizes, index maxima, the grid of the data and of DETAIL changes, and the aborts.
#include <gtest/gtest.h>          // for TEST, TEST_F, EXPECT_*, EXPECT_EXIT
#include <cstring>                // for strcmp
#include <unistd.h>               // for dup2
#include "fourier/grid.h"         // for get_grid, index_maxima, plan_fft, change_grid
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
  plan();
  EXPECT_EQ(grid_x, 64);
  EXPECT_EQ(grid_y, 70);
  EXPECT_STREQ(line, "Grid for FFT will be 64 70 along h and k.");
  ASSERT_NE(pinv, nullptr);
  EXPECT_EQ(&Fobs_1[1][70][66] - &Fobs_1[1][1][1], 70 * 66 - 1);
  EXPECT_EQ(&Synth[1][140][128] - &Synth[1][1][1], 140 * 128 - 1);
}

TEST_F(MapTest, ChangeGridStepsDetailNotBelowFour) {
  build_table({{10, 10, 1, false}}, P2_OPS);
  plan();
  EXPECT_TRUE(change_grid(-1));
  EXPECT_EQ(DETAIL, 5);
  EXPECT_TRUE(change_grid(-1));
  EXPECT_EQ(DETAIL, 4);
  EXPECT_EQ(grid_x, 64);
  EXPECT_EQ(grid_y, 64);
  ASSERT_NE(Fobs_1, nullptr);

  // Below 4 the step is refused: same arrays, same plan, and a message.
  float ***arrays = Fobs_1;
  const rfftwnd_plan old_plan = pinv;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(change_grid(-1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No coarser grid: 4 points per index is the least.\n");
  EXPECT_EQ(DETAIL, 4);
  EXPECT_EQ(Fobs_1, arrays);
  EXPECT_EQ(pinv, old_plan);

  EXPECT_TRUE(change_grid(+1));
  EXPECT_EQ(DETAIL, 5);
  // max_k 11: at DETAIL 5, 55 gives 56, raised to 64; at DETAIL 6, 66 gives 70.
  refl[0].k = 11;
  index_maxima();
  EXPECT_EQ(grid_y, 64);
  change_grid(+1);
  EXPECT_EQ(grid_x, 64);
  EXPECT_EQ(grid_y, 70);
  EXPECT_STREQ(line, "Grid for FFT will be 64 70 along h and k.");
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
