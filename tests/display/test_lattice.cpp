// Reciprocal-lattice panel: circle places, sizes and colours, the axes, growing and shrinking.
#include <gtest/gtest.h>  // for TEST, EXPECT_*
#include <algorithm>      // for std::max
#include <cmath>          // for std::hypot
#include <string>         // for std::string
#include <utility>        // for std::pair
#include <vector>         // for std::vector
#include "core/state.h"       // for refl, nof_refl, nof_refl_unique, group, scale_Fs, ...
#include "display/gl/gl.h"    // for gl_record, GlCall, GlOp, COLOUR_*
#include "display/lattice.h"  // for the panel operations
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

// A record at reciprocal place (x, y) with relative size rel.
struct Place {
  float x, y, rel;
  int cx, cy, radius;  // expected circle, scale_trans 1000, origin (200, 300), scale_Fs 15
};

// Start-up's state on the 1280 x 1024 screen, with a lattice of round numbers in place of a file's.
void panel(const std::vector<Place> &places) {
  fresh_headless_state();
  scale_trans = 1000;
  Xtrans = 200;
  Ytrans = 300;
  scale_Fs = scale_Fs_original = 15;
  nof_refl_unique = nof_refl = (int)places.size();
  for (size_t i = 0; i < places.size(); i++) {
    refl[i].x_star = places[i].x;
    refl[i].y_star = places[i].y;
    refl[i].rel_F = places[i].rel;
    refl[i].F = 10;
  }
}

template <class Draw>
std::vector<GlCall> record(Draw draw) {
  std::vector<GlCall> calls;
  gl_record(&calls);
  draw();
  gl_record(nullptr);
  return calls;
}

std::vector<GlCall> only(const std::vector<GlCall> &calls, GlOp op) {
  std::vector<GlCall> out;
  for (const GlCall &c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

void expect_circles(const std::vector<GlCall> &calls, const std::vector<Place> &places, const char *name) {
  const std::vector<GlCall> circles = only(calls, GlOp::Circle);
  ASSERT_EQ(circles.size(), places.size()) << name;
  for (size_t i = 0; i < places.size(); i++) {
    EXPECT_EQ(circles[i].x, places[i].cx) << name << " record " << i;
    EXPECT_EQ(circles[i].y, places[i].cy) << name << " record " << i;
    EXPECT_EQ(circles[i].x2, places[i].radius) << name << " record " << i;
  }
}

TEST(Lattice, CircleCentresAndRadiiAreCutTowardZero) {
  // Rectangular cell a = 10, b = 20: a* = 0.1 along x, b* = 0.05 along y.
  const std::vector<Place> rectangular = {
      {0.1f, 0, 1, 300, 300, 15}, {0, 0.05f, 0.5f, 200, 350, 7}, {0.2f, 0.1f, 0.1f, 400, 400, 1},
      {-0.1f, 0, 0.02f, 100, 300, 0}};
  // Hexagonal cell a = b = 10, gamma 120: a* = 0.11547 along x, b* at 60 degrees to it.
  const std::vector<Place> hexagonal = {
      {0.11547f, 0, 1, 315, 300, 15}, {0.057735f, 0.1f, 0.6f, 257, 400, 9},
      {-0.057735f, 0.1f, 0.33f, 142, 400, 4}, {-0.11547f, 0, 0.99f, 84, 300, 14}};
  for (const auto &set : {rectangular, hexagonal}) {
    panel(set);
    expect_circles(record(draw_circles), set, "draw_circles");
    const std::vector<GlCall> start = record(draw_lattice_panel);
    expect_circles(start, set, "draw_lattice_panel");
    for (const GlCall &c : only(start, GlOp::Circle)) EXPECT_EQ(c.colour, COLOUR_TEXT);
  }
}

TEST(Lattice, CircleColourFollowsSign) {
  const struct {
    float phased, F;
    int colour;
  } cases[] = {{0, 5, COLOUR_TEXT},    {0, -5, COLOUR_TEXT},  {1, 5, COLOUR_PLUS},
               {1, 0, COLOUR_MINUS},  {1, -5, COLOUR_MINUS}, {0.5f, 5, COLOUR_TEXT}};
  for (const auto &c : cases) {
    panel({{0, 0, 1, 200, 300, 15}});
    refl[0].phased = c.phased;
    refl[0].F = c.F;
    EXPECT_EQ(circle_color(0), c.colour) << c.phased << " " << c.F;
    const std::vector<GlCall> calls = record(draw_circles);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, GlOp::Color);
    EXPECT_EQ(calls[0].colour, c.colour);
  }
}

TEST(Lattice, AxesWithTheirLetters) {
  panel({});
  const float a[8] = {-0.1f, 0, 0.15f, 0, 0, -0.05f, 0, 0.2f};
  for (int i = 0; i < 8; i++) axes[i] = a[i];
  const std::vector<GlCall> calls = record(draw_axes);
  const struct {
    GlOp op;
    float x, y;
    const char *text;
  } want[] = {{GlOp::Color, 0, 0, ""},  {GlOp::Move, 100, 300, ""}, {GlOp::Draw, 350, 300, ""},
              {GlOp::Cmov, 352, 300, ""}, {GlOp::Text, 0, 0, "h"},   {GlOp::Move, 200, 250, ""},
              {GlOp::Draw, 200, 500, ""}, {GlOp::Cmov, 200, 502, ""}, {GlOp::Text, 0, 0, "k"}};
  ASSERT_EQ(calls.size(), 9u);
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(calls[i].op, want[i].op) << i;
    EXPECT_EQ(calls[i].colour, COLOUR_AXES) << i;
    if (want[i].op == GlOp::Text) {
      EXPECT_EQ(calls[i].text, want[i].text);
    } else if (want[i].op != GlOp::Color) {
      EXPECT_FLOAT_EQ(calls[i].x, want[i].x) << i;
      EXPECT_FLOAT_EQ(calls[i].y, want[i].y) << i;
    }
  }
}

// A strong reflection on an axis's last point (forsterite's 4 0 hid the "h" wholly): the letter moves to
// the nearest place where no circle, no axis and not the other letter is, close to the axis's end.
TEST(Lattice, AxisLettersStandWhereNoCircleIs) {
  // The h axis ends at (350, 300) and the k axis at (200, 500); circles of radius 15 on both ends, and
  // a ring of smaller ones around the h end.
  panel({{0.15f, 0, 1, 350, 300, 15}, {0, 0.2f, 1, 200, 500, 15}, {0.15f, 0.03f, 0.5f, 350, 330, 7},
         {0.18f, 0, 0.5f, 380, 300, 7}, {0.15f, -0.03f, 0.5f, 350, 270, 7}});
  const float a[8] = {-0.1f, 0, 0.15f, 0, 0, -0.05f, 0, 0.2f};
  for (int i = 0; i < 8; i++) axes[i] = a[i];
  const std::vector<GlCall> calls = record(draw_axes);
  std::vector<std::pair<float, float>> letters;  // base-line starts of "h", then "k"
  for (size_t i = 0; i + 1 < calls.size(); i++)
    if (calls[i].op == GlOp::Cmov && calls[i + 1].op == GlOp::Text) letters.emplace_back(calls[i].x, calls[i].y);
  ASSERT_EQ(letters.size(), 2u);
  const float ends[2][2] = {{350, 300}, {200, 500}};
  for (int l = 0; l < 2; l++) {
    const float x = letters[l].first, y = letters[l].second;
    SCOPED_TRACE(l ? "k" : "h");
    // The letter's ink, 9 x 12 pixels above its base line, is more than a pixel from every disc.
    for (int r = 0; r < nof_refl; r++) {
      const float cx = refl[r].x_star * 1000 + 200, cy = refl[r].y_star * 1000 + 300;
      const float dx = std::max({x - cx, 0.0f, cx - (x + 9)}), dy = std::max({y - cy, 0.0f, cy - (y + 12)});
      EXPECT_GT(std::hypot(dx, dy), static_cast<float>(static_cast<int>(refl[r].rel_F * 15)) + 1) << "record " << r;
    }
    EXPECT_LT(std::hypot(x - ends[l][0], y - ends[l][1]), 60.0f);
  }
  // The axes themselves do not move.
  EXPECT_FLOAT_EQ(calls[2].x, 350);
  EXPECT_FLOAT_EQ(calls[2].y, 300);
}

TEST(Lattice, SymmetrySetTakesTheRadiusOfOneRecordAndColoursBySign) {
  // p2: unique records 0..2, their copies 3..5.
  panel({{0.1f, 0, 0.2f, 300, 300, 0}, {0, 0.05f, 0.4f, 200, 350, 0}, {0.1f, 0.05f, 1, 300, 350, 0},
         {-0.1f, 0, 0.2f, 100, 300, 0}, {0, -0.05f, 0.4f, 200, 250, 0}, {-0.1f, -0.05f, 1, 100, 250, 0}});
  nof_refl_unique = 3;
  plane_group = 2;
  group[2][0] = 1;
  refl[1].F = 0;
  refl[4].F = -7;
  const std::vector<GlCall> signed_set = record([] { draw_symmetry_set(1, 2, CircleColours::BySign); });
  ASSERT_EQ(signed_set.size(), 4u);
  EXPECT_EQ(signed_set[0].colour, COLOUR_PLUS);
  EXPECT_EQ(signed_set[2].colour, COLOUR_MINUS);
  expect_circles(signed_set, {{0, 0, 0, 200, 350, 15}, {0, 0, 0, 200, 250, 15}}, "by sign");
  const std::vector<GlCall> unsigned_set = record([] { draw_symmetry_set(1, 1, CircleColours::Unsigned); });
  ASSERT_EQ(unsigned_set.size(), 4u);
  EXPECT_EQ(unsigned_set[0].colour, COLOUR_TEXT);
  EXPECT_EQ(unsigned_set[2].colour, COLOUR_TEXT);
  expect_circles(unsigned_set, {{0, 0, 0, 200, 350, 6}, {0, 0, 0, 200, 250, 6}}, "unsigned");
}

TEST(Lattice, GrowingStopsAtThirtyOrFiveTimesTheStartShrinkingNever) {
  const struct {
    float start, bound;
  } cases[] = {{10, 30}, {4, 20}, {6, 30}};
  for (const auto &c : cases) {
    panel({{0, 0, 1, 200, 300, 0}});
    scale_Fs = scale_Fs_original = c.start;
    grow_circles();
    EXPECT_FLOAT_EQ(scale_Fs, c.start * 1.05f);
    for (int i = 0; i < 100; i++) grow_circles();
    EXPECT_EQ(scale_Fs, c.bound) << c.start;
    const std::vector<GlCall> calls = record(grow_circles);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].x2, (int)c.bound);
  }
  panel({{0, 0, 1, 200, 300, 0}});
  for (int i = 0; i < 300; i++) shrink_circles();
  EXPECT_GT(scale_Fs, 0);
  EXPECT_LT(scale_Fs, 0.01f);
}

TEST(Lattice, ShrinkingClearsThePanelFirst) {
  panel({{0.1f, 0, 1, 300, 300, 14}});
  refl[0].phased = 1;
  const std::vector<GlCall> calls = record(shrink_circles);
  ASSERT_EQ(calls.size(), 2u + 9 + 1 + 2);
  EXPECT_EQ(calls[0].op, GlOp::Color);
  EXPECT_EQ(calls[0].colour, COLOUR_BACKGROUND);
  EXPECT_EQ(calls[1].op, GlOp::Box);
  EXPECT_EQ(calls[1].x, 0);
  EXPECT_EQ(calls[1].y, 20);
  EXPECT_EQ(calls[1].x2, 467);
  EXPECT_EQ(calls[1].y2, 599);
  EXPECT_EQ(calls[2].colour, COLOUR_AXES);  // the axes
  EXPECT_EQ(calls[11].op, GlOp::Color);
  EXPECT_EQ(calls[11].colour, COLOUR_TEXT);
  EXPECT_EQ(calls[12].colour, COLOUR_PLUS);  // the circle in its own colour, radius 15 * 0.95
  expect_circles(calls, {{0, 0, 0, 300, 300, 14}}, "shrunk");
}

}  // namespace
