// The Sum and Minimum superposition maps of examples/p2.in, contoured on their own maximum so that their
// peaks stay readable on the screen (800 x 600 and 1280 x 1024) and on the pages.
#include <gtest/gtest.h>
#include <cmath>                     // for fabs
#include <cstdio>                    // for sscanf
#include <string>                    // for std::string
#include <utility>                   // for std::pair
#include <vector>                    // for std::vector
#include "display/gl/gl.h"           // for COLOUR_TEXT, COLOUR_LOW_CONTOUR
#include "support/run.h"             // for run_tavelin, source_path, read_snapshot, read_file
#include "test_interact_helpers.h"   // for Layout, find_line

namespace {

const char *const PS = "click LEFTMOUSE 370 5\n";  // the PS control, at the same place on both screens

// The vector from the heaviest atom of examples/p2.signs, O at (0.04, 0.45), to its image through the
// origin: a peak of the Patterson map, where both shifted copies place every atom.
constexpr double VX = 0.08, VY = 0.90;

RunResult run_p2(const std::string &script) {
  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1) << r.err;
  return r;
}

// The window pixel of the fractional point (VX, VY) at 800 x 600, from the read-outs of three left clicks:
// the fractional coordinates are an affine function of the pixel.
std::pair<int, int> pick_at_800() {
  const RunResult r = run_p2("resize 800 600\nwait 2\nclick LEFTMOUSE 500 300\nclick LEFTMOUSE 600 300\n"
                             "click LEFTMOUSE 500 400\n");
  double f[3][2] = {};
  int n = 0;
  for (const std::string &l : r.lines)
    if (n < 3 && std::sscanf(l.c_str(), "Fractional : %lf %lf along u,v", &f[n][0], &f[n][1]) == 2) ++n;
  EXPECT_EQ(n, 3) << r.out;
  // f = f0 + A (x - 500, y - 300) / 100; solve A d = (VX, VY) - f0.
  const double a = f[1][0] - f[0][0], b = f[2][0] - f[0][0], c = f[1][1] - f[0][1], d = f[2][1] - f[0][1];
  const double ex = VX - f[0][0], ey = VY - f[0][1], det = a * d - b * c;
  return {static_cast<int>(500 + 100 * (d * ex - b * ey) / det + 0.5),
          static_cast<int>(300 + 100 * (a * ey - c * ex) / det + 0.5)};
}

bool contour(int c) { return c == COLOUR_TEXT || c == COLOUR_LOW_CONTOUR; }

// Contour pixels of the map panel (x from x0) whose four neighbours are contour pixels too: the inside of
// a blob painted solid by rings too close to tell apart. Thin rings and their crossings have few.
int solid_pixels(const Snapshot &s, int x0, int top) {
  int n = 0;
  for (int y = 1; y < top; ++y)
    for (int x = x0 + 1; x < s.width - 1; ++x)
      n += contour(s.at(x, y)) && contour(s.at(x - 1, y)) && contour(s.at(x + 1, y)) && contour(s.at(x, y - 1)) &&
           contour(s.at(x, y + 1));
  return n;
}

// Occurrences of text in the file.
int occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The Minimum function has five levels (one every 20 % of its maximum) and the Sum function ten (every
// 10 %), on the screen and in the PostScript page (one pen per level: the lowest, just above zero, in its
// own colour, the others in the contour colour); neither has solid blobs at 800 x 600 or 1280 x 1024.
TEST(Superposition, LevelsOfTheirOwnKeepThePeaksReadable) {
  const Layout p2(source_path("examples/p2.in"));
  const auto big = p2.map_pixel(VX, VY), small = pick_at_800();
  const std::string at_big = std::to_string(big.first) + " " + std::to_string(big.second) + "\n";
  const std::string at_small = std::to_string(small.first) + " " + std::to_string(small.second) + "\n";
  const char *const pen = " 0.25 0.5 0.5 setrgbcolor";  // a level of 1 or more on the PostScript page
  const struct {
    const char *label;
    std::string script;
    int x0, top;            // the map panel: columns from x0, rows below top
    int upper_levels;       // levels above the lowest
  } cases[] = {
      {"Minimum at 1280 x 1024", "click RIGHTMOUSE " + at_big, 1280 * 10 / 28 + 11, 955, 4},
      {"Sum at 1280 x 1024", "click MIDDLEMOUSE " + at_big, 1280 * 10 / 28 + 11, 955, 9},
      {"Minimum at 800 x 600", "resize 800 600\nwait 2\nclick RIGHTMOUSE " + at_small, 800 * 10 / 28 + 11, 531, 4},
      {"Sum at 800 x 600", "resize 800 600\nwait 2\nclick MIDDLEMOUSE " + at_small, 800 * 10 / 28 + 11, 531, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = run_p2(c.script + "snapshot map.png\n" + PS);
    // The pick reached the vector (within a grid step of 1/64 and the rounding of the pixel).
    const int located = find_line(r.lines, "Click CLEAR to go back to Patterson function") - 1;
    ASSERT_GE(located, 1) << r.out;
    double u = 0, v = 0;
    ASSERT_EQ(std::sscanf(r.lines[located].c_str(), "point located at %lf %lf", &u, &v), 2) << r.lines[located];
    EXPECT_LT(std::fabs(u - VX) + std::fabs(v - VY), 0.03) << r.lines[located];

    const std::string page = read_file(r.dir + "/tavelin.ps_1");
    EXPECT_EQ(occurrences(page, pen), c.upper_levels);
    const Snapshot map = read_snapshot(r.dir + "/map.png");
    ASSERT_GT(map.width, 0);
    // 25 levels, as the Patterson map has, painted 8000 to 22000 such pixels in these four maps; these
    // levels leave at most 1500 (the two images of the origin in the Sum function, a peak as sharp as the
    // Patterson's own origin peak, at 800 x 600).
    EXPECT_LT(solid_pixels(map, c.x0, c.top), 2500);
  }
}
