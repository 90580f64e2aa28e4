// Tests of the graphics layer's drawing into the framebuffer, the recorder and the PNG snapshots.
#include <gtest/gtest.h>             // for TEST, EXPECT_EQ
#include <algorithm>                 // for std::min, std::max
#include <array>                     // for std::array
#include <cmath>                     // for NAN, INFINITY, std::floor
#include <cstdlib>                   // for std::abs
#include <set>                       // for std::set
#include <utility>                   // for std::pair
#include <vector>                    // for std::vector
#include "display/gl/gl.h"           // for the layer
#include "display/gl/gl_internal.h"  // for palette
#include "support/run.h"             // for read_snapshot, make_temp_dir

namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr int W = 40, H = 30;

// Every pixel of the given colour.
Pixels pixels_of(int colour) {
  Pixels p;
  for (int y = 0; y < gl_height(); ++y)
    for (int x = 0; x < gl_width(); ++x)
      if (gl_pixel(x, y) == colour) p.insert({x, y});
  return p;
}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_init_headless(W, H);
    color(COLOUR_TEXT);
  }
};

struct Segment {
  float x0, y0, x1, y1;
  Pixels expected;
};

TEST_F(Draw, LinesDrawBothEndsAndOnePixelPerStep) {
  const Segment cases[] = {
      {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},  // horizontal
      {6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},  // reversed
      {4, 9, 4, 5, {{4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}}},  // vertical, downwards
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},          // diagonal
      {5, 5, 2, 8, {{5, 5}, {4, 6}, {3, 7}, {2, 8}}},          // anti-diagonal
      {7, 7, 7, 7, {{7, 7}}},                                  // a point
      {1.4f, 2.6f, 3.49f, 2.5f, {{1, 3}, {2, 3}, {3, 3}}},     // rounded to the nearest pixel
  };
  for (const auto &c : cases) {
    gl_init_headless(W, H);
    color(COLOUR_TEXT);
    move2(c.x0, c.y0);
    draw2(c.x1, c.y1);
    EXPECT_EQ(pixels_of(COLOUR_TEXT), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST_F(Draw, SteepAndShallowLinesAreConnected) {
  move2(1, 1);
  draw2(4, 20);
  move2(10, 2);
  draw2(35, 6);
  const Pixels p = pixels_of(COLOUR_TEXT);
  for (int y = 1; y <= 20; ++y) {
    int in_row = 0;
    for (int x = 0; x <= 5; ++x) in_row += p.count({x, y});
    EXPECT_EQ(in_row, 1) << "row " << y;
  }
  for (int x = 10; x <= 35; ++x) {
    int in_column = 0;
    for (int y = 0; y <= 8; ++y) in_column += p.count({x, y});
    EXPECT_EQ(in_column, 1) << "column " << x;
  }
  EXPECT_TRUE(p.count({4, 20}) && p.count({35, 6}));
}

TEST_F(Draw, DrawContinuesFromTheLastPoint) {
  move2(2, 2);
  draw2(5, 2);
  draw2(5, 4);
  EXPECT_EQ(pixels_of(COLOUR_TEXT), (Pixels{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}}));
}

// Bresenham's line between two pixels written the textbook way (one branch per decision), both ends
// included: the pixels every way of drawing a line must set.
Pixels textbook_line(int x0, int y0, int x1, int y1) {
  Pixels p;
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  for (int err = dx + dy;;) {
    p.insert({x0, y0});
    if (x0 == x1 && y0 == y1) return p;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Segments of every slope and length, short (under 8 pixels each way) and long, some running off the
// framebuffer: a fixed linear congruential sequence.
std::vector<std::array<float, 4>> mixed_segments() {
  std::vector<std::array<float, 4>> segments;
  unsigned long seed = 12345;
  auto next = [&](int span) {
    seed = seed * 6364136223846793005UL + 1442695040888963407UL;
    return static_cast<float>((seed >> 33) % (span * 10)) / 10.0f;
  };
  for (int i = 0; i < 300; ++i) {
    const float x0 = next(W + 20) - 10, y0 = next(H + 20) - 10;
    const bool short_one = i % 2 == 0;
    const float x1 = short_one ? x0 + next(16) - 8 : next(W + 20) - 10;
    const float y1 = short_one ? y0 + next(16) - 8 : next(H + 20) - 10;
    segments.push_back({x0, y0, x1, y1});
  }
  return segments;
}

bool inside(float x, float y) { return x + 0.5f >= 0 && x + 0.5f < W && y + 0.5f >= 0 && y + 0.5f < H; }

TEST_F(Draw, LinesAndStripsSetTheTextbookPixels) {
  for (const auto &s : mixed_segments()) {
    gl_init_headless(W, H);
    color(COLOUR_TEXT);
    move2(s[0], s[1]);
    draw2(s[2], s[3]);
    const Pixels drawn = pixels_of(COLOUR_TEXT);
    if (inside(s[0], s[1]) && inside(s[2], s[3])) {
      const auto px = [](float v) { return static_cast<int>(std::floor(v + 0.5f)); };
      EXPECT_EQ(drawn, textbook_line(px(s[0]), px(s[1]), px(s[2]), px(s[3])))
          << s[0] << "," << s[1] << " -> " << s[2] << "," << s[3];
    }
    // Three strips side by side together set what the line sets, each only in its own columns.
    gl_init_headless(W, H);
    const int bounds[] = {0, 13, 27, W};
    for (int k = 0; k < 3; ++k) {
      GlStrip strip{bounds[k], bounds[k + 1], 0};
      gl_strip_color(&strip, COLOUR_PLUS + k);
      gl_strip_lines(strip, s.data(), 1);
    }
    Pixels by_strips;
    for (int k = 0; k < 3; ++k)
      for (const auto &p : pixels_of(COLOUR_PLUS + k)) {
        EXPECT_TRUE(p.first >= bounds[k] && p.first < bounds[k + 1]) << "strip " << k << " at " << p.first;
        by_strips.insert(p);
      }
    EXPECT_EQ(by_strips, drawn) << s[0] << "," << s[1] << " -> " << s[2] << "," << s[3];
  }
}

TEST_F(Draw, ScaledLinesAndPointsAreBlocksOfThePen) {
  // At scale 3 the pen is the 3 x 3 block centred on each pixel of the line; at scale 2 the block's
  // lower left is the pixel.
  for (int scale : {2, 3}) {
    gl_init_headless(W, H);
    gl_set_scale(scale);
    color(COLOUR_TEXT);
    move2(3, 4);
    draw2(30.2f, 19.6f);
    pnt2(0, 28);
    Pixels expected;
    Pixels centres = textbook_line(3, 4, 30, 20);
    centres.insert({0, 28});
    const int back = (scale - 1) / 2;
    for (const auto &c : centres)
      for (int y = c.second - back; y < c.second - back + scale; ++y)
        for (int x = c.first - back; x < c.first - back + scale; ++x)
          if (x >= 0 && x < W && y >= 0 && y < H) expected.insert({x, y});
    EXPECT_EQ(pixels_of(COLOUR_TEXT), expected) << "scale " << scale;
  }
}

TEST_F(Draw, LinesAreClippedWhateverTheCoordinates) {
  move2(-1e9f, 15);
  draw2(1e9f, 15);
  const Pixels row = pixels_of(COLOUR_TEXT);
  EXPECT_EQ(row.size(), static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) EXPECT_TRUE(row.count({x, 15}));

  gl_init_headless(W, H);
  color(COLOUR_TEXT);
  move2(-1e6f, -1e6f);
  draw2(1e6f, 1e6f);
  const Pixels diagonal = pixels_of(COLOUR_TEXT);
  EXPECT_EQ(diagonal.size(), static_cast<size_t>(H));
  for (int i = 0; i < H; ++i) EXPECT_TRUE(diagonal.count({i, i})) << i;

  // Wholly outside, or not finite: nothing, and no write outside the framebuffer.
  gl_init_headless(W, H);
  color(COLOUR_TEXT);
  const float bad[][4] = {{-5, -5, -1, 50},   {W, 0, W + 10, H}, {0, H, W, H + 3}, {-0.51f, 3, -0.51f, 9},
                          {NAN, 3, 5, 5},     {3, 3, NAN, NAN},  {INFINITY, 5, 5, 5}, {5, 5, 5, -INFINITY},
                          {-1e38f, 1e38f, 1e38f, 1e38f}};
  for (const auto &b : bad) {
    move2(b[0], b[1]);
    draw2(b[2], b[3]);
  }
  EXPECT_TRUE(pixels_of(COLOUR_TEXT).empty());
  // Crossing the framebuffer from near the ends of the float range: in bounds, if not exact.
  move2(-3e38f, 3e38f);
  draw2(3e38f, -3e38f);
  EXPECT_LE(pixels_of(COLOUR_TEXT).size(), static_cast<size_t>(W + H));
}

TEST_F(Draw, PointsRoundToTheNearestPixelAndAreClipped) {
  pnt2(2.49f, 3.5f);
  pnt2(-0.5f, 0);
  pnt2(-0.51f, 5);
  pnt2(W - 0.51f, H - 0.51f);
  pnt2(W - 0.5f, 1);
  pnt2(NAN, 1);
  pnt2(1, 1e30f);
  EXPECT_EQ(pixels_of(COLOUR_TEXT), (Pixels{{2, 4}, {0, 0}, {W - 1, H - 1}}));
}

TEST_F(Draw, BoxesFillTheInclusiveRectangleWithCornersInAnyOrder) {
  const long corners[][4] = {{2, 3, 5, 7}, {5, 7, 2, 3}, {2, 7, 5, 3}, {5, 3, 2, 7}};
  for (const auto &c : corners) {
    gl_init_headless(W, H);
    color(COLOUR_PLUS);
    sboxfi(c[0], c[1], c[2], c[3]);
    Pixels expected;
    for (int y = 3; y <= 7; ++y)
      for (int x = 2; x <= 5; ++x) expected.insert({x, y});
    EXPECT_EQ(pixels_of(COLOUR_PLUS), expected);
  }
  gl_init_headless(W, H);
  color(COLOUR_PLUS);
  sboxfi(-100000, 2, 100000, -7);
  sboxfi(W, 0, W + 5, H);
  EXPECT_EQ(pixels_of(COLOUR_PLUS).size(), static_cast<size_t>(3 * W));
}

TEST_F(Draw, CirclesFillEveryPixelWithinTheRadius) {
  for (short r : {-1, 0, 1, 3, 7}) {
    for (const auto &centre : {std::pair<short, short>{20, 15}, {1, 2}, {W - 1, H + 2}}) {
      gl_init_headless(W, H);
      color(COLOUR_MINUS);
      circfs(centre.first, centre.second, r);
      Pixels expected;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int dx = x - centre.first, dy = y - centre.second;
          if (r >= 0 && dx * dx + dy * dy <= r * r) expected.insert({x, y});
        }
      EXPECT_EQ(pixels_of(COLOUR_MINUS), expected) << "radius " << r << " at " << centre.first << "," << centre.second;
    }
  }
  // Huge radii and far centres: clipped, without overflow.
  gl_init_headless(W, H);
  color(COLOUR_MINUS);
  circfs(-32768, 32767, 32767);
  EXPECT_TRUE(pixels_of(COLOUR_MINUS).empty());
  circfs(20, 15, 32767);
  EXPECT_EQ(pixels_of(COLOUR_MINUS).size(), static_cast<size_t>(W * H));
}

// A run of colour indices lands from its first pixel rightward, the part outside the framebuffer left out.
TEST_F(Draw, PixelRunsAreSetFromTheLeftAndClipped) {
  const unsigned char run[4] = {COLOUR_PLUS, COLOUR_MINUS, COLOUR_PLUS, COLOUR_MINUS};
  struct Case {
    int x, y;
    Pixels plus, minus;
  };
  const Case cases[] = {
      {3, 5, {{3, 5}, {5, 5}}, {{4, 5}, {6, 5}}},
      {-2, 5, {{0, 5}}, {{1, 5}}},                  // the first two lie left of the framebuffer
      {W - 3, 0, {{W - 3, 0}, {W - 1, 0}}, {{W - 2, 0}}},  // the last one lies right of it
      {-4, 5, {}, {}},                              // wholly to the left
      {W, 5, {}, {}},                               // wholly to the right
      {3, H, {}, {}},                               // above
      {3, -1, {}, {}},                              // below
  };
  for (const Case &c : cases) {
    gl_init_headless(W, H);
    gl_pixels(c.x, c.y, run, 4);
    EXPECT_EQ(pixels_of(COLOUR_PLUS), c.plus) << c.x << "," << c.y;
    EXPECT_EQ(pixels_of(COLOUR_MINUS), c.minus) << c.x << "," << c.y;
  }
}

TEST_F(Draw, ClearFillsTheViewport) {
  sboxfi(1, 1, 3, 3);
  color(COLOUR_BACKGROUND);
  clear();
  EXPECT_EQ(pixels_of(COLOUR_BACKGROUND).size(), static_cast<size_t>(W * H));
  short left, right, bottom, top;
  getviewport(&left, &right, &bottom, &top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, W);
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(top, H);
}

// Bounding box of the ink of one colour: x1, y1, x2, y2.
std::vector<int> ink_box(int colour) {
  std::vector<int> box = {1 << 30, 1 << 30, -1, -1};
  for (const auto &p : pixels_of(colour)) {
    box[0] = std::min(box[0], p.first);
    box[1] = std::min(box[1], p.second);
    box[2] = std::max(box[2], p.first);
    box[3] = std::max(box[3], p.second);
  }
  return box;
}

TEST_F(Draw, TextFillsNinePixelCellsAboveTheBaseline) {
  gl_init_headless(60, 40);
  color(COLOUR_TEXT);
  cmov2(3, 10);
  charstr("M");
  const std::vector<int> m = ink_box(COLOUR_TEXT);
  // The capital sits on the baseline and stays inside its cell.
  EXPECT_EQ(m[1], 10);
  EXPECT_GE(m[0], 3);
  EXPECT_LE(m[2], 11);
  EXPECT_LE(m[3], 21);
  EXPECT_GE(m[3], 18);

  // The position advances by 9 per character: the same glyph appears shifted by whole cells.
  charstr(" M");
  for (int y = 0; y < 40; ++y)
    for (int x = 3; x < 12; ++x) EXPECT_EQ(gl_pixel(x, y), gl_pixel(x + 18, y)) << x << "," << y;
  for (int y = 0; y < 40; ++y)
    for (int x = 12; x < 21; ++x) EXPECT_EQ(gl_pixel(x, y), 0) << x << "," << y;

  // A descender reaches at most three rows below the baseline.
  gl_init_headless(60, 40);
  color(COLOUR_LABEL);
  cmov2(0, 10);
  charstr("gjpqy");
  const std::vector<int> g = ink_box(COLOUR_LABEL);
  EXPECT_LT(g[1], 10);
  EXPECT_GE(g[1], 7);
  EXPECT_LE(g[2], 44);

  // Text off the edges is clipped; characters outside the font draw nothing but take their cell.
  gl_init_headless(60, 40);
  color(COLOUR_TEXT);
  cmov2(-5, -8);
  charstr("MMMMMMMMMMMM");
  cmov2(55, 35);
  charstr("MMMM");
  cmov2(NAN, 3);
  charstr("M");
  cmov2(1e30f, -1e30f);
  charstr("M");
  cmov2(0, 20);
  charstr("\x01\xff");
  charstr("M");
  EXPECT_EQ(ink_box(COLOUR_TEXT)[3], 40 - 1);
  EXPECT_GT(pixels_of(COLOUR_TEXT).size(), 0u);
  int left_of_third_cell = 0;
  for (int y = 17; y <= 32; ++y)
    for (int x = 0; x < 18; ++x) left_of_third_cell += gl_pixel(x, y) == COLOUR_TEXT;
  EXPECT_EQ(left_of_third_cell, 0);
}

TEST(Recorder, RecordsEveryDrawingCallInOrder) {
  gl_init_headless(50, 50);
  std::vector<GlCall> calls;
  gl_record(&calls);
  color(COLOUR_AXES);
  move2(1, 2);
  draw2(3.5f, 4);
  pnt2(5, 6);
  cmov2(7, 8);
  charstr("ab");
  circfs(9, 10, 3);
  sboxfi(11, 12, 1, 2);
  clear();
  gl_record(nullptr);
  pnt2(1, 1);
  ASSERT_EQ(calls.size(), 9u);
  const GlOp ops[] = {GlOp::Color, GlOp::Move, GlOp::Draw,   GlOp::Point, GlOp::Cmov,
                      GlOp::Text,  GlOp::Circle, GlOp::Box, GlOp::Clear};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].op, ops[i]) << i;
    EXPECT_EQ(calls[i].colour, COLOUR_AXES) << i;
  }
  EXPECT_EQ(calls[2].x, 3.5f);
  EXPECT_EQ(calls[2].y, 4);
  EXPECT_EQ(calls[5].text, "ab");
  EXPECT_EQ(calls[5].x, 7);
  EXPECT_EQ(calls[6].x2, 3);
  EXPECT_EQ(calls[7].x, 11);
  EXPECT_EQ(calls[7].y2, 2);
  // Drawing goes on while recording.
  EXPECT_EQ(gl_pixel(5, 6), COLOUR_AXES);
}

TEST(Snapshot, PngHoldsTheColourIndicesTopRowFirst) {
  gl_init_headless(37, 23);
  color(COLOUR_BACKGROUND);
  clear();
  color(COLOUR_MINUS);
  sboxfi(0, 0, 3, 1);
  color(COLOUR_TEXT);
  cmov2(5, 5);
  charstr("Tavelin");
  color(250);
  pnt2(36, 22);
  const std::string path = make_temp_dir("gl") + "/shot.png";
  ASSERT_TRUE(gl_write_png(path.c_str()));
  const Snapshot s = read_snapshot(path);
  ASSERT_EQ(s.width, 37);
  ASSERT_EQ(s.height, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(s.at(x, y), gl_pixel(x, y)) << x << "," << y;
  EXPECT_EQ(s.index[36], 250);               // the top right pixel ends the first row of the file
  EXPECT_EQ(s.index[22 * 37], COLOUR_MINUS);  // last row of the file is the bottom row
  EXPECT_FALSE(gl_write_png("/nonexistent-dir/shot.png"));
}

// The named colours are distinct and not black; each shading ramp runs evenly from the background to its
// hue (teal #1e9eb4 below zero, orange #d86e1e above, as the README's colour map gives them); every
// other index is black.
TEST(Palette, NamedColoursAndTheShadingRampsAndOthersBlack) {
  const unsigned char(*p)[3] = gl_detail::palette();
  const int used[] = {COLOUR_BACKGROUND, COLOUR_TEXT,       COLOUR_AXES,  COLOUR_PLUS, COLOUR_MINUS,
                      COLOUR_LOW_CONTOUR, COLOUR_LABEL, COLOUR_PEAK, COLOUR_CHOSEN};
  std::set<std::vector<int>> seen;
  for (int i : used) seen.insert({p[i][0], p[i][1], p[i][2]});
  seen.insert({0, 0, 0});
  EXPECT_EQ(seen.size(), 10u);
  const struct {
    int base;
    int hue[3];
  } ramps[] = {{COLOUR_SHADE_NEGATIVE, {0x1e, 0x9e, 0xb4}}, {COLOUR_SHADE_POSITIVE, {0xd8, 0x6e, 0x1e}}};
  for (const auto &ramp : ramps)
    for (int s = 1; s < SHADES; ++s)
      for (int c = 0; c < 3; ++c) {
        const double t = static_cast<double>(s) / (SHADES - 1);
        EXPECT_NEAR(p[ramp.base + s][c], p[COLOUR_BACKGROUND][c] + t * (ramp.hue[c] - p[COLOUR_BACKGROUND][c]), 0.5)
            << ramp.base << " shade " << s << " channel " << c;
      }
  for (int i = 0; i < 256; ++i) {
    bool listed = false;
    for (int u : used) listed = listed || u == i;
    for (const auto &ramp : ramps) listed = listed || (i > ramp.base && i < ramp.base + SHADES);
    if (!listed) {
      EXPECT_EQ(p[i][0] + p[i][1] + p[i][2], 0) << i;
    }
  }
}

}  // namespace
