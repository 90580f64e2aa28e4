// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <cmath>             // for sqrt, sin, cos, tan
#include "core/geometry.h"   // for compute_geometry
#include "core/state.h"      // for refl and the geometry globals
#include "core_fixture.h"  // for fresh_headless_state

namespace {

void cell(float a, float b, float gamma, float max_f = 100.0f) {
  fresh_headless_state();
  a_real = a;
  b_real = b;
  gamma_degrees = gamma;
  max_Fo = max_f;
}

void add(float h, float k, float F) {
  refl[nof_refl] = Reflection{h, k, F, 1, 0, 0, 0, 0, 0, 1};
  ++nof_refl;
}

}  // namespace

TEST(Geometry, RectangularCell) {
  cell(10, 20, 90);
  add(2, 3, 50);
  add(-4, 0, 100);
  add(0, -6, 25);
  max_h_axis = 4;
  max_k_axis = 6;
  refl[nof_refl].F = 7;  // the F(000) record is not touched
  compute_geometry();
  EXPECT_FLOAT_EQ(COSBH, 1.0f);
  EXPECT_NEAR(SINBH, 0.0f, 1e-7);
  EXPECT_NEAR(TANBH, 0.0f, 1e-7);
  EXPECT_FLOAT_EQ(gamma_real, static_cast<float>(90 * pi / 180));
  EXPECT_NEAR(refl[0].x_star, 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(refl[0].y_star, 0.15f);
  EXPECT_FLOAT_EQ(refl[0].rel_F, 0.5f);
  EXPECT_FLOAT_EQ(refl[2].rel_F, 0.25f);
  // Longest vector: (-4, 0) at 0.4 1/A, drawn transWidth/2 long.
  EXPECT_FLOAT_EQ(scale_trans, static_cast<float>(transWidth / 0.8));
  EXPECT_FLOAT_EQ(scale_Fs, scale_trans * 0.025f);  // half of b* = 0.05
  EXPECT_EQ(scale_Fs_original, scale_Fs);
  const float expected_axes[8] = {-0.4f, 0, 0.4f, 0, 0, -0.3f, 0, 0.3f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(axes[i], expected_axes[i], 1e-6) << i;
  EXPECT_EQ(refl[3].x_star, 0.0f);
  EXPECT_EQ(refl[3].rel_F, 0.0f);
}

TEST(Geometry, HexagonalCell) {
  cell(8, 8, 120);
  add(0, 1, 10);
  add(1, 0, 10);
  max_h_axis = 1;
  max_k_axis = 1;
  compute_geometry();
  const float b_star = 0.125f;
  EXPECT_NEAR(refl[0].x_star, 0.5f * b_star, 1e-6);
  EXPECT_NEAR(refl[0].y_star, std::sin(120 * pi / 180) * b_star, 1e-6);
  EXPECT_FLOAT_EQ(gamma_real, static_cast<float>(120 * pi / 180));
  EXPECT_NEAR(COSBH, std::cos(30 * pi / 180), 1e-6);
  EXPECT_NEAR(SINBH, 0.5, 1e-6);
  // d11 = sqrt(3) a* is longer than a*, so circles are half of a* in pixels: held at 30 here.
  EXPECT_FLOAT_EQ(scale_trans, static_cast<float>(transWidth / (2 * 0.125)));
  EXPECT_FLOAT_EQ(scale_Fs, 30.0f);
}

TEST(Geometry, ObliqueCellAndCircleBound) {
  cell(10, 12.5, 100);
  add(0, 20, 10);
  max_h_axis = 1;
  max_k_axis = 20;
  compute_geometry();
  EXPECT_NEAR(TANBH, std::tan(10 * pi / 180), 1e-6);
  EXPECT_NEAR(SINBH, std::sin(10 * pi / 180), 1e-6);
  const float b_star = 0.08f;
  EXPECT_NEAR(refl[0].x_star, 20 * std::sin(10 * pi / 180) * b_star, 1e-5);
  EXPECT_NEAR(refl[0].y_star, 20 * std::cos(10 * pi / 180) * b_star, 1e-5);
  // The k axis makes 80 degrees with the h axis.
  EXPECT_NEAR(std::atan2(axes[7], axes[6]) * 180 / pi, 80.0, 1e-4);
  EXPECT_NEAR(axes[6], 20 * std::sin(10 * pi / 180) * b_star, 1e-5);
  // Longest vector 1.6 1/A: scale_trans = transWidth / 3.2; circles half of b* (the shortest spacing).
  EXPECT_NEAR(scale_trans, transWidth / 3.2, 1e-3);
  EXPECT_NEAR(scale_Fs, scale_trans * 0.04, 1e-3);
}

TEST(GeometryDeathTest, AllReflectionsAtTheOriginAreRefused) {
  cell(10, 10, 90);
  add(0, 0, 10);
  add(0, 0, 20);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        compute_geometry();
      },
      testing::ExitedWithCode(1), "^Longest reciprocal lattice vector is zero.\n$");
}
