// Shared set-up for the map tests: a hand-built reflection table, a planned grid, and direct sums to compare with.
#pragma once
#include <gtest/gtest.h>       // for ::testing::Test
#include <cmath>               // for cos, sin, tan, M_PI
#include <cstdlib>             // for setenv
#include <set>                 // for std::set
#include <utility>             // for std::pair
#include <vector>              // for std::vector
#include "core/state.h"        // for refl, nof_refl, grid_x, grid_y, Fobs_1, Synth, pinv
#include "fourier/grid.h"      // for index_maxima, plan_fft
#include "display/gl/gl.h"     // for gl_record, GlCall
#include "fourier/tensor.h"    // for free_f3tensor
#include "support/fresh_state.h"  // for fresh_headless_state
#include "support/run.h"       // for make_test_home

// One reflection as given to the table builder.
struct TestRefl {
  int h, k;
  float F;  // signed amplitude
  bool phased;
};

// A symmetry operator on indices: (h, k) -> (a h + b k, c h + d k), amplitude times sign.
struct IndexOp {
  int a, b, c, d;
  float sign;
};

const std::vector<IndexOp> P2_OPS = {{-1, 0, 0, -1, 1}};
const std::vector<IndexOp> PMM_OPS = {{-1, 0, 0, -1, 1}, {-1, 0, 0, 1, 1}, {1, 0, 0, -1, 1}};

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_headless_state();
    setenv("HOME", make_test_home().c_str(), 1);
    set_cell(10.0f, 12.5f, 90.0);
  }

  void TearDown() override {
    if (Fobs_1) free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
    if (Synth) free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
    if (pinv) rfftwnd_destroy_plan(pinv);
    Fobs_1 = Synth = nullptr;
    pinv = nullptr;
  }

  static void set_cell(float a, float b, double gamma_degrees) {
    a_real = a;
    b_real = b;
    const double bh = (gamma_degrees - 90.0) * M_PI / 180.0;
    gamma_real = static_cast<float>(gamma_degrees * M_PI / 180.0);
    COSBH = static_cast<float>(std::cos(bh));
    SINBH = static_cast<float>(std::sin(bh));
    TANBH = static_cast<float>(std::tan(bh));
  }

  // Block 0 as given, one block per operator, then the F(000) record.
  static void build_table(const std::vector<TestRefl> &unique, const std::vector<IndexOp> &ops, float f000 = 0) {
    const int n = static_cast<int>(unique.size());
    nof_refl_unique = n;
    nof_refl = n * (static_cast<int>(ops.size()) + 1);
    for (int i = 0; i < n; ++i) put(i, unique[i].h, unique[i].k, unique[i].F, unique[i].phased, 1);
    for (size_t j = 0; j < ops.size(); ++j) {
      const IndexOp &op = ops[j];
      for (int i = 0; i < n; ++i) {
        const TestRefl &u = unique[i];
        put(static_cast<int>(j + 1) * n + i, op.a * u.h + op.b * u.k, op.c * u.h + op.d * u.k, u.F * op.sign,
            u.phased, op.sign);
      }
    }
    refl[nof_refl] = Reflection{};
    refl[nof_refl].F = f000;
  }

  static void put(int r, int h, int k, float F, bool phased, float sym_sign) {
    refl[r] = Reflection{};
    refl[r].h = static_cast<float>(h);
    refl[r].k = static_cast<float>(k);
    refl[r].F = F;
    refl[r].phased = phased ? 1.0f : 0.0f;
    refl[r].sym_sign = sym_sign;
  }

  // Index maxima and the plan for them, from the test home's wisdom.
  static void plan() {
    index_maxima();
    plan_fft();
  }

  // The map value at grid point (c, r) (0-based) summed directly over the distinct indices of the
  // table: the signed F of signed records (Fourier) or F squared of all (Patterson), plus F(000).
  static double direct_map(int c, int r, bool patterson) {
    const double x = static_cast<double>(c) / grid_x, y = static_cast<double>(r) / grid_y;
    std::set<std::pair<int, int>> seen;
    double sum = 0;
    for (int n = 0; n < nof_refl; ++n) {
      const Reflection &R = refl[n];
      const int h = static_cast<int>(R.h), k = static_cast<int>(R.k);
      if (!seen.insert({h, k}).second) continue;
      const double coefficient = patterson ? double(R.F) * R.F : (R.phased == 1.0f ? R.F : 0.0);
      sum += coefficient * std::cos(2 * M_PI * (h * x + k * y));
    }
    const double f000 = refl[nof_refl].F;
    sum += patterson ? (f000 < 0 ? -f000 * f000 : f000 * f000) : f000;
    return sum;
  }

  // The whole direct map, row by row (index r * grid_x + c), and its maximum.
  static std::vector<double> direct_grid(bool patterson, double *maximum) {
    std::vector<double> values(static_cast<size_t>(grid_x) * grid_y);
    *maximum = -1e300;
    for (int r = 0; r < grid_y; ++r)
      for (int c = 0; c < grid_x; ++c) {
        const double v = direct_map(c, r, patterson);
        values[static_cast<size_t>(r) * grid_x + c] = v;
        if (v > *maximum) *maximum = v;
      }
    return values;
  }

  // Map value at 0-based grid point (c, r), any integers, from Fobs_1.
  static float map_at(int c, int r) {
    c = ((c % grid_x) + grid_x) % grid_x;
    r = ((r % grid_y) + grid_y) % grid_y;
    return Fobs_1[1][r + 1][c + 1];
  }

  // The scaled Fourier map of the table equals the direct cosine sum at every grid point.
  static void expect_map_is_direct_sum() {
    double maximum = 0;
    const std::vector<double> expected = direct_grid(false, &maximum);
    for (int r = 0; r < grid_y; ++r)
      for (int c = 0; c < grid_x; ++c)
        ASSERT_NEAR(map_at(c, r), expected[static_cast<size_t>(r) * grid_x + c] * 999.0 / maximum, 0.05)
            << "at column " << c << " row " << r;
    EXPECT_NEAR(max_map, maximum, 1e-3 * maximum);
  }
};
