// The status line: map kind, zoom, contour count, grid and the stored keys, runs of keys as ranges.
#include <gtest/gtest.h>
#include <string>                 // for std::string
#include <vector>                 // for std::vector
#include "core/state.h"           // for map_shown, Zoom, nof_contours, grid_x, grid_y, F_slots
#include "display/header.h"       // for HeaderLine, join_fields
#include "display/status.h"       // for status_line
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

std::string status_text() {
  HeaderLine line;
  status_line(&line);
  char text[256];
  join_fields(line, text, sizeof text);
  return text;
}

void open_screen() {
  testing::internal::CaptureStdout();
  fresh_headless_state();
  testing::internal::GetCapturedStdout();
}

void store(std::vector<int> keys) {
  for (int n = 1; n <= 12; ++n) F_slots[n - 1][MAX_REFL - 1].h = 0;
  for (int n : keys) F_slots[n - 1][MAX_REFL - 1].h = 100;  // the mark of a filled slot
}

TEST(StatusLine, ShowsTheMapItsSettingsAndTheStoredKeys) {
  open_screen();
  grid_x = 64;
  grid_y = 70;
  nof_contours = 25;
  EXPECT_EQ(status_text(), "Patterson map  zoom 1.0  25 contours  grid 64x70  no stored keys");
  map_shown = MAP_MINIMUM;
  Zoom = 2.2f;
  nof_contours = 8;
  store({1, 12});
  EXPECT_EQ(status_text(), "Minimum superposition  zoom 2.2  8 contours  grid 64x70  stored F1 F12");
}

TEST(StatusLine, RunsOfThreeKeysOrMoreAreOneRange) {
  open_screen();
  const struct {
    std::vector<int> keys;
    const char *field;
  } cases[] = {
      {{}, "no stored keys"},
      {{1, 2}, "stored F1 F2"},
      {{1, 2, 3, 5}, "stored F1-F3 F5"},
      {{2, 4, 5, 6, 7, 9, 10}, "stored F2 F4-F7 F9 F10"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "stored F1-F12"},
      // The longest field there is (runs of two), which sets the rows of the header band.
      {{1, 2, 4, 5, 7, 8, 10, 11}, "stored F1 F2 F4 F5 F7 F8 F10 F11"},
  };
  for (const auto &c : cases) {
    store(c.keys);
    const std::string text = status_text();
    EXPECT_EQ(text.substr(text.rfind("  ") + 2), c.field);
  }
}

}  // namespace
