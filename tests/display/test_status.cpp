// The status line: map kind, zoom, contour count, grid and the stored keys, wrapped onto a second row.
#include <gtest/gtest.h>
#include <string>                 // for std::string
#include <vector>                 // for std::vector
#include "core/state.h"           // for map_shown, Zoom, nof_contours, grid_x, grid_y, F_slots
#include "display/gl/gl.h"        // for gl_record, GlCall, GlOp
#include "display/status.h"       // for draw_status_line
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

// The texts drawn by one status line, in order.
std::vector<std::string> status_texts() {
  std::vector<GlCall> calls;
  gl_record(&calls);
  draw_status_line();
  gl_record(nullptr);
  std::vector<std::string> texts;
  for (const GlCall &c : calls)
    if (c.op == GlOp::Text && !c.text.empty()) texts.push_back(c.text);
  return texts;
}

TEST(StatusLine, ShowsTheMapItsSettingsAndTheStoredKeys) {
  fresh_headless_state();
  grid_x = 64;
  grid_y = 70;
  nof_contours = 25;
  EXPECT_EQ(status_texts(), std::vector<std::string>{"Patterson map  zoom 1.0  25 contours  grid 64x70  no stored keys"});
  map_shown = MAP_MINIMUM;
  Zoom = 2.2f;
  nof_contours = 8;
  F_slots[0][MAX_REFL - 1].h = 100;  // the mark of a filled slot
  F_slots[11][MAX_REFL - 1].h = 100;
  EXPECT_EQ(status_texts(), std::vector<std::string>{"Minimum superposition  zoom 2.2  8 contours  grid 64x70  stored F1 F12"});
}

TEST(StatusLine, AFieldThatDoesNotFitGoesToTheSecondRow) {
  // 1000 wide: the map panel starts at 457 (the column's least width), the first row ends 142 before
  // the right edge: room for 37 cells of 9 pixels after x 477.
  fresh_headless_state(1000, 1024);
  grid_x = grid_y = 64;
  nof_contours = 8;
  map_shown = MAP_FOURIER;
  EXPECT_EQ(status_texts(), (std::vector<std::string>{"Fourier map  zoom 1.0  8 contours", "grid 64x64  no stored keys"}));
}

}  // namespace
