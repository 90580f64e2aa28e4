// The layout at every screen size: regions apart, every circle inside the lattice panel, clicks where the
// circles are, and a window laid out again when its size changes (headless, TAVELIN_SCREEN and "resize").
#include <gtest/gtest.h>
#include <algorithm>                // for std::min
#include <cmath>                    // for std::trunc, std::hypot
#include <string>                   // for std::string
#include <utility>                  // for std::pair
#include <vector>                   // for std::vector
#include "core/state.h"             // for transWidth, lattice_bottom, lattice_top, message_rows, header_bottom, ...
#include "display/gl/gl.h"          // for COLOUR_PLUS
#include "support/run.h"            // for run_tavelin, read_snapshot, source_path
#include "screen_layout.h"           // for ScreenLayout
#include "test_interact_helpers.h"  // for Layout, after_startup, expect_lines

namespace {

struct Box {
  double x1, y1, x2, y2;  // inclusive window pixels
  bool meets(const Box &o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};

const std::pair<int, int> SIZES[] = {{800, 600},   {1280, 600},  {1280, 1024}, {1366, 768},
                                     {1440, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};
const char *const EXAMPLES[] = {"examples/p2.in", "examples/p6.in", "examples/pgg.in"};

TEST(Layout, RegionsKeepApartAndEveryCircleLiesInTheLatticePanel) {
  for (const auto &size : SIZES) {
    for (const char *example : EXAMPLES) {
      const int w = size.first, h = size.second;
      const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " + example;
      ScreenLayout layout(source_path(example), w, h);
      const int s = text_scale;
      // The message area (its erase box: the rows shown, 15 pixels each from 40 below the top, and 15 below
      // the lowest base line), the lattice panel, the map's drawing box, the header band (its lowest row's
      // descenders 3 below the base line) and the control bar's text (49 cells of 9 pixels from x 10, 15
      // high from y 5 down to 3 below the base line).
      const Box message{0, double(h - (40 + 15 * (message_rows - 1) + 15) * s), transWidth, double(h - 22 * s)};
      const Box lattice{0, lattice_bottom, transWidth, lattice_top};
      const Box map{synthXstart, synthYstart, synthXstart + Xscale, synthYstart + Yscale};
      const Box band{transWidth + 10, header_bottom + 1, double(w), double(h)};
      const Box bar{0, 0, double((10 + 49 * 9) * s), double(18 * s)};
      EXPECT_FALSE(message.meets(lattice)) << where;
      EXPECT_FALSE(message.meets(map)) << where;
      EXPECT_FALSE(lattice.meets(map)) << where;
      EXPECT_FALSE(band.meets(map)) << where;
      EXPECT_FALSE(bar.meets(lattice)) << where;
      EXPECT_FALSE(bar.meets(map)) << where;
      EXPECT_LE(bar.x2, transWidth) << where;
      EXPECT_LE((10 + 50 * 9) * s, transWidth + 10) << where << ": message text reaches the map";
      // The lattice panel keeps 300 pixels of height, the message area giving up rows for it; the band's
      // top row stands inside the window (its cell reaches 12 above the base line 17 below the top).
      EXPECT_GE(lattice_top - lattice_bottom, 300) << where;
      // Rows r with h - (40 + 15 r + 10 + 20) s >= 300: the panel runs from 10 below the area to 20 above
      // the bottom.
      EXPECT_EQ(message_rows, std::min(25, (h - 300 - 70 * s) / (15 * s))) << where;
      EXPECT_LE(h - 17 * s + 12 * s, h) << where;
      if (w == 1280 && h == 1024) continue;  // the reference screen keeps its places (below)
      for (int r = 0; r < layout.records(); ++r) {
        const std::pair<int, int> c = layout.pixel(r);
        const int radius = static_cast<int>(layout.record(r).rel_F * scale_Fs);
        ASSERT_GE(c.first - radius, 0) << where << " record " << r;
        ASSERT_LE(c.first + radius, transWidth) << where << " record " << r;
        ASSERT_GT(c.second - radius, lattice_bottom) << where << " record " << r;
        ASSERT_LT(c.second + radius, lattice_top) << where << " record " << r;
      }
    }
  }
}

TEST(Layout, TheReferenceScreenKeepsItsPlacesAndLargeScreensScaleTheText) {
  ScreenLayout p2(source_path("examples/p2.in"), 1280, 1024);
  // 1280 / 2.8, its half, and 100 above: the places the layout was drawn with.
  EXPECT_FLOAT_EQ(transWidth, 457.142857f);
  EXPECT_FLOAT_EQ(Xtrans, 228.571428f);
  EXPECT_FLOAT_EQ(Ytrans, 328.571428f);
  EXPECT_EQ(text_scale, 1);
  EXPECT_FLOAT_EQ(lattice_bottom, 20);
  EXPECT_FLOAT_EQ(lattice_top, 599);
  ScreenLayout big(source_path("examples/p2.in"), 3840, 2160);
  EXPECT_EQ(text_scale, 2);
  ScreenLayout wide(source_path("examples/p2.in"), 2560, 1440);
  EXPECT_EQ(text_scale, 1);
}

// A click at the layout's own place for a circle signs it, at another screen size and after a resize.
TEST(Layout, ClicksFindTheCirclesAtAnySizeAndAfterAResize) {
  ScreenLayout small(source_path("examples/p2.in"), 1366, 768);
  const int r = small.find(2, 1);
  ASSERT_GE(r, 0);
  const std::string at_small = small.click("LEFTMOUSE", r);
  ScreenLayout large(source_path("examples/p2.in"), 1920, 1080);
  const std::string at_large = large.click("RIGHTMOUSE", r);
  const std::pair<int, int> c = large.pixel(r);

  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.screen = "1366x768";
  o.script = at_small + "resize 1920 1080\n" + at_large + "snapshot large.png\n";
  RunResult run = run_tavelin(o);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  // Reflection (2, 1) of examples/p2.in (|F| 16.89) made (+), and after the resize (-); the resize itself
  // draws the map again without a message.
  const std::vector<std::string> lines = after_startup(run);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].substr(0, 25), "   2    1, |F|=     16.89");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 9), "made (+).");
  EXPECT_EQ(lines[1], lines[0].substr(0, lines[0].size() - 9) + "made (-).");
  Snapshot shot = read_snapshot(run.dir + "/large.png");
  ASSERT_EQ(shot.width, 1920);
  ASSERT_EQ(shot.height, 1080);
  EXPECT_EQ(shot.at(c.first, c.second), COLOUR_MINUS);
}

}  // namespace

namespace {

// Every reflection of examples/p2.in at the least window size: a click at the centre of one circle of
// its set (one that no earlier record's click radius reaches) signs it.
TEST(Layout, AtTheLeastSizeEveryReflectionCanBeClicked) {
  const Layout reference(source_path("examples/p2.in"));  // for the click messages, which no size changes
  ScreenLayout layout(source_path("examples/p2.in"), 800, 600);
  std::string script;
  std::vector<std::string> expected;
  for (int u = 0; u < layout.unique(); ++u) {
    int chosen = -1;
    for (int r = u; r < layout.records() && chosen < 0; r += layout.unique()) {
      const std::pair<int, int> c = layout.pixel(r);
      bool first = true;
      for (int j = 0; j < r && first; ++j) {
        const std::pair<int, int> q = layout.pixel(j);
        first = std::hypot(q.first - c.first, q.second - c.second) > scale_Fs_original;
      }
      if (first) chosen = r;
    }
    ASSERT_GE(chosen, 0) << "reflection " << u << ": every circle of its set lies under an earlier one";
    script += layout.click("LEFTMOUSE", chosen);
    expected.push_back(reference.click_message(chosen, "(+)"));
  }
  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.screen = "800x600";
  o.script = script;
  const RunResult run = run_tavelin(o);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<std::string> got;
  for (const std::string &l : after_startup(run))
    if (l.find(" made ") != std::string::npos) got.push_back(l);
  expect_lines(got, expected);
}

// Below 800 x 600 one line says the window is too small, and a click signs nothing; laid out again at a
// size that is large enough, the window takes clicks as ever.
TEST(Layout, ATooSmallWindowSaysSoAndTakesNoClicks) {
  ScreenLayout large(source_path("examples/p2.in"), 1280, 1024);
  const int r = large.find(2, 1);
  ASSERT_GE(r, 0);
  const std::pair<int, int> c = large.pixel(r);
  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.screen = "640x480";
  o.script = "snapshot small.png\n" + large.click("LEFTMOUSE", r) + "click LEFTMOUSE 300 240\nkey HKEY\nkey SPACEKEY\n" +
             "resize 1280 1024\n" + large.click("RIGHTMOUSE", r) + "snapshot large.png\n";
  const RunResult run = run_tavelin(o);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  int signs = 0;
  for (const std::string &l : after_startup(run)) signs += l.find(" made ") != std::string::npos;
  EXPECT_EQ(signs, 1) << run.out;
  const Snapshot small = read_snapshot(run.dir + "/small.png");
  ASSERT_EQ(small.width, 640);
  // One line of text (at most 49 cells of 9 x 15 pixels) about the middle, nothing else drawn.
  int text = 0, other = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      const int colour = small.at(x, y);
      if (colour == COLOUR_BACKGROUND) continue;
      const bool in_line = x >= 10 && x < 10 + 49 * 9 && y >= 240 - 3 && y < 240 + 12;
      (in_line && colour == COLOUR_TEXT ? text : other) += 1;
    }
  EXPECT_GT(text, 300);
  EXPECT_EQ(other, 0);
  const Snapshot shot = read_snapshot(run.dir + "/large.png");
  ASSERT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.at(c.first, c.second), COLOUR_MINUS);
}

}  // namespace
