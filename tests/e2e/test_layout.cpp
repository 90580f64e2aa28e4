// The layout at every screen size: regions apart, every circle inside the lattice panel, clicks where the
// circles are, and a window laid out again when its size changes (headless, TAVELIN_SCREEN and "resize").
#include <gtest/gtest.h>
#include <cmath>                    // for std::trunc
#include <string>                   // for std::string
#include <utility>                  // for std::pair
#include <vector>                   // for std::vector
#include "core/state.h"             // for transWidth, Xtrans, Ytrans, lattice_bottom, lattice_top, text_scale
#include "display/gl/gl.h"          // for COLOUR_PLUS
#include "support/run.h"            // for run_tavelin, read_snapshot, source_path
#include "screen_layout.h"           // for ScreenLayout
#include "test_interact_helpers.h"  // for Layout, after_startup, expect_lines

namespace {

struct Box {
  double x1, y1, x2, y2;  // inclusive window pixels
  bool meets(const Box &o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};

const std::pair<int, int> SIZES[] = {{1280, 1024}, {1366, 768}, {1440, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
const char *const EXAMPLES[] = {"examples/p2.in", "examples/p6.in", "examples/pgg.in"};

TEST(Layout, RegionsKeepApartAndEveryCircleLiesInTheLatticePanel) {
  for (const auto &size : SIZES) {
    for (const char *example : EXAMPLES) {
      const int w = size.first, h = size.second;
      const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " + example;
      ScreenLayout layout(source_path(example), w, h);
      const int s = text_scale;
      // The message area (its erase box), the lattice panel, the map's drawing box and the control bar's
      // text (49 cells of 9 pixels from x 10, 15 high from y 5 down to 3 below the base line).
      const Box message{0, double(h - 415 * s), transWidth, double(h - 22 * s)};
      const Box lattice{0, lattice_bottom, transWidth, lattice_top};
      const Box map{synthXstart, synthYstart, synthXstart + Xscale, synthYstart + Yscale};
      const Box bar{0, 0, double((10 + 49 * 9) * s), double(18 * s)};
      EXPECT_FALSE(message.meets(lattice)) << where;
      EXPECT_FALSE(message.meets(map)) << where;
      EXPECT_FALSE(lattice.meets(map)) << where;
      EXPECT_FALSE(bar.meets(lattice)) << where;
      EXPECT_FALSE(bar.meets(map)) << where;
      EXPECT_LE(bar.x2, transWidth) << where;
      EXPECT_LE((10 + 50 * 9) * s, transWidth + 10) << where << ": message text reaches the map";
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
