// Fractional coordinates under the cursor: the inverse of the zoom and of the oblique tile drawing.
#include <gtest/gtest.h>
#include <cmath>                 // for lround
#include "core/state.h"          // for synthXstart, Xscale, TANBH, Zoom, XFourier, YFourier, init_state, map_shown
#include "display/contour.h"     // for tile_to_screen
#include "display/gl/gl.h"       // for LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE
#include "interact/probe.h"      // for screen_to_fractional, map_press
#include "support/fresh_state.h"  // for fresh_headless_state

struct ProbeCase {
  float zoom, xc, yc;  // Zoom, XFourier (along b), YFourier (along a)
  float p, q;          // tile coordinates before the zoom
};

TEST(ScreenToFractional, InvertsZoomAndTileDrawing) {
  const ProbeCase cases[] = {
      {1.0f, 0.5f, 0.5f, 0.0f, 0.5f},   {1.0f, 0.5f, 0.5f, 0.25f, 0.25f}, {1.0f, 0.5f, 0.5f, 0.75f, 1.0f},
      {2.0f, 0.5f, 0.5f, 0.5f, 0.6f},   {2.5f, 0.3f, 0.7f, 0.6f, 0.35f},  {0.5f, 0.5f, 0.5f, 0.1f, 0.9f},
  };
  init_state();
  synthXstart = 480.0f;
  synthYstart = 40.0f;
  Xscale = 800.0f;
  Yscale = 900.0f;
  TANBH = 0.26794919f;  // gamma 105 degrees
  for (const ProbeCase &c : cases) {
    Zoom = c.zoom;
    XFourier = c.xc;
    YFourier = c.yc;
    float pz = (c.p - YFourier) * Zoom + YFourier;
    float qz = (c.q - XFourier) * Zoom + XFourier;
    float sx, sy;
    tile_to_screen(pz, qz, &sx, &sy);
    // A pixel grid: pick the tile point that falls on a whole pixel.
    int x = static_cast<int>(std::lround(sx)), y = static_cast<int>(std::lround(sy));
    float fx, fy;
    screen_to_fractional(x, y, &fx, &fy);
    // Half a pixel is at most 0.5 / Xscale of the tile, doubled by the fractional scale, divided by the zoom.
    double tol = 2.0 * (0.5 / 800.0 + 0.5 / 700.0) / c.zoom + 1e-5;
    EXPECT_NEAR(fx, 2.0 * c.p - 0.5, tol) << "zoom " << c.zoom << " p " << c.p;
    EXPECT_NEAR(fy, 2.0 * c.q - 0.5, tol) << "zoom " << c.zoom << " q " << c.q;
  }
}

TEST(ScreenToFractional, CellEdgesAtZoomOne) {
  init_state();
  synthXstart = 100.0f;
  Xscale = 400.0f;
  Yscale = 400.0f;
  TANBH = 0.0f;
  float fx, fy;
  screen_to_fractional(100, 100, &fx, &fy);  // p' = 0
  EXPECT_FLOAT_EQ(fx, -0.5f);
  EXPECT_FLOAT_EQ(fy, -0.5f + 2.0f * 0.25f);
  screen_to_fractional(200, 300, &fx, &fy);  // p' = 0.25, q' = 0.75
  EXPECT_FLOAT_EQ(fx, 0.0f);
  EXPECT_FLOAT_EQ(fy, 1.0f);
  screen_to_fractional(400, 0, &fx, &fy);  // p' = 0.75, q' = 0
  EXPECT_FLOAT_EQ(fx, 1.0f);
  EXPECT_FLOAT_EQ(fy, -0.5f);
}

// A panel without extent (a cell the reader now refuses) gives no position: no read-out, no
// superposition map, and no index is ever taken from the vector.
TEST(MapPress, NoPositionGivesAMessageAndNoMap) {
  fresh_headless_state();
  synthXstart = 480.0f;
  Xscale = 0.0f;  // the width of a cell with b = 1e-6
  Yscale = 900.0f;
  for (int action : {LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE}) {
    testing::internal::CaptureStdout();
    map_press(action, 700, 500);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No map position under the cursor.\n");
    EXPECT_EQ(map_shown, MAP_PATTERSON);
    EXPECT_EQ(SUPERPOS_X, 0.0f);
  }
}
