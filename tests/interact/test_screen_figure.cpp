// The extended E-map figure of the signs on the screen: worked out only after the signs have rested,
// dropped when they change, kept over a map of the same signs, and lower for the true signs.
#include <gtest/gtest.h>
#include <algorithm>                   // for std::stable_sort
#include <cstdlib>                     // for setenv
#include <vector>                      // for std::vector
#include "core/geometry.h"             // for compute_geometry
#include "core/planegroups.h"          // for fill_group_table, expand_to_p1
#include "core/reader.h"               // for read_reflection_file
#include "core/state.h"                // for refl, screen_extended, SCREEN_EXTENDED_VALID, screen_signs_since
#include "display/gl/gl.h"             // for gl_time_ms
#include "e2e/test_interact_helpers.h"  // for true_signs
#include "fourier/figures.h"           // for normalise_amplitudes
#include "fourier/grid.h"              // for index_maxima, plan_fft
#include "fourier/tensor.h"            // for free_f3tensor
#include "interact/map.h"              // for calc_plot_map
#include "interact/screen_figure.h"    // for screen_figure_idle, SCREEN_FIGURE_REST_MS
#include "interact/signs.h"            // for set_sign
#include "support/fresh_state.h"       // for fresh_headless_state
#include "support/run.h"               // for source_path, make_test_home

namespace {

// Mean negative share of the extended E-maps, as the figures line shows it ("Eneg").
float shown_negative() {
  float sum = 0;
  for (float n : screen_extended.negative) sum += n;
  return sum / EXTEND_LEVELS;
}

// The signs have rested: the idle poll works the figure out.
void rest_and_idle() {
  screen_signs_since = gl_time_ms() - SCREEN_FIGURE_REST_MS;
  screen_figure_idle();
}

}  // namespace

TEST(ScreenFigure, AfterARestForTheSignsOnTheScreen) {
  fresh_headless_state();
  setenv("HOME", make_test_home().c_str(), 1);
  fill_group_table();
  read_reflection_file(source_path("examples/p2.in").c_str(), false);
  expand_to_p1();
  index_maxima();
  plan_fft();
  compute_geometry();
  normalise_amplitudes();
  calc_plot_map();  // the Patterson map: nothing to extend
  rest_and_idle();
  EXPECT_EQ(SCREEN_EXTENDED_VALID, 0);

  // The true signs of the ten strongest.
  const auto signs = true_signs(source_path("examples/p2.signs"));
  std::vector<int> order;
  for (int u = 0; u < nof_refl_unique; ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return refl[a].F > refl[b].F; });
  order.resize(10);
  const auto sign_of = [&](int u) { return signs.at({static_cast<int>(refl[u].h), static_cast<int>(refl[u].k)}); };
  for (int u : order) set_sign(u, sign_of(u));
  calc_plot_map();
  screen_figure_idle();
  EXPECT_EQ(SCREEN_EXTENDED_VALID, 0) << "worked out before the signs rested";
  rest_and_idle();
  ASSERT_EQ(SCREEN_EXTENDED_VALID, 1);
  const float truth = shown_negative();
  calc_plot_map();  // the same signs again (as after a zoom): the figure stays
  EXPECT_EQ(SCREEN_EXTENDED_VALID, 1);

  // Any one of the ten signs wrong: the figure goes with the change, and comes back higher.
  for (int u : order) {
    set_sign(u, -sign_of(u));
    calc_plot_map();
    EXPECT_EQ(SCREEN_EXTENDED_VALID, 0);
    rest_and_idle();
    ASSERT_EQ(SCREEN_EXTENDED_VALID, 1);
    EXPECT_GT(shown_negative(), truth) << static_cast<int>(refl[u].h) << " " << static_cast<int>(refl[u].k);
    set_sign(u, sign_of(u));
  }
  free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
  free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
  rfftwnd_destroy_plan(pinv);
  Fobs_1 = Synth = nullptr;
  pinv = nullptr;
}
