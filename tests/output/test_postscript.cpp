// The PostScript page: prolog, signed-reflection list, pens, page transform, discs, frame and contours.
#include <gtest/gtest.h>
#include <cstdio>      // for FILE, open_memstream, fclose
#include <algorithm>   // for std::max, std::min
#include <cstdlib>     // for free, std::abs
#include <string>      // for std::string
#include <utility>     // for std::pair
#include <vector>      // for std::vector
#include "core/state.h"        // for the program-wide variables
#include "display/contour.h"   // for cell_frame, tile_to_screen
#include "display/gl/gl.h"     // for COLOUR_*
#include "output/output.h"     // for write_out, write_postscript, moveps, drawps, colorps, circfps, COLOUR_PAGE_AXES
#include "output/pages/page.h" // for page_point
#include "output_fixture.h"    // for OutputTest, TestReflection, render, read_rgb_png
#include "support/run.h"       // for split_lines

using Lines = std::vector<std::string>;

namespace {

// What one of the writers puts into a file.
template <typename Write>
std::string written(Write write) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  write(f);
  std::fclose(f);
  std::string s(buffer, size);
  free(buffer);
  return s;
}

bool starts_with(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

// Lines of the signed-reflection list.
Lines list_entries(const Lines &page) {
  Lines out;
  for (const std::string &l : page)
    if (l.find(" M (") != std::string::npos) out.push_back(l);
  return out;
}

bool has_line(const Lines &page, const std::string &wanted) {
  for (const std::string &l : page)
    if (l == wanted) return true;
  return false;
}

const char *const DISC_PLUS = " 1.0 0.1 0.1 setrgbcolor";
const char *const DISC_MINUS = " 0.0 0.0 1.0 setrgbcolor";
const char *const DISC_UNSIGNED = " 0.8039 0.7176 0.6196 setrgbcolor";

}  // namespace

TEST_F(OutputTest, PageOpensWithTheProlog) {
  set_p2({{3, -2, 123.4567f, 4.5f, -1}});
  write_out();
  Lines page = lines_of("tavelin.ps_1");
  const Lines prolog = {
      "%!PS-Adobe",
      "%% From Tavelin's machine.",
      "/M { moveto } def",
      "/C { lineto stroke newpath } def",
      "0.8 setlinewidth",
      "-90 rotate",
      "/Times-Bold findfont 16 scalefont setfont",
      "-780 560 moveto (Tavelin's machine.) show",
      "/NimbusMonL-Regu findfont 9 scalefont setfont",
  };
  ASSERT_GT(page.size(), prolog.size() + 2);
  EXPECT_EQ(Lines(page.begin(), page.begin() + 9), prolog);
  EXPECT_EQ(page[9], "-780.000  540.000 M (  3  -2(-)) show");
  EXPECT_EQ(page[10], "90 rotate");
  EXPECT_EQ(page.back(), "showpage");
}

TEST_F(OutputTest, ListHoldsAtMostOneHundredEntriesThenMore) {
  struct Case {
    int unique, signed_count, entries;
    bool more;
  };
  const Case cases[] = {
      {5, 0, 0, false},      // nothing signed
      {100, 100, 100, false},  // the 100th entry is the last record
      {101, 100, 100, true},   // the 100th entry is followed by an unsigned record
      {150, 150, 100, true},   // more than 100 signed
      {30, 25, 25, false},
  };
  for (const Case &c : cases) {
    std::string n = std::to_string(FILE_COUNT);
    set_p1_signed(c.unique, c.signed_count);
    write_out();
    Lines page = lines_of("tavelin.ps_" + n);
    Lines entries = list_entries(page);
    ASSERT_EQ(static_cast<int>(entries.size()), c.entries) << c.unique << " " << c.signed_count;
    EXPECT_EQ(has_line(page, "-530 340 moveto (More.) show"), c.more) << c.unique << " " << c.signed_count;
    if (c.entries == 100) {
      // Five columns of twenty, top to bottom; the records are h = i % 10, k = i / 10.
      EXPECT_EQ(entries[0], "-780.000  540.000 M (  0   0(+)) show");
      EXPECT_EQ(entries[19], "-780.000  350.000 M (  9   1(+)) show");
      EXPECT_EQ(entries[20], "-720.000  540.000 M (  0   2(+)) show");
      EXPECT_EQ(entries[99], "-540.000  350.000 M (  9   9(+)) show");
    }
  }
}

TEST_F(OutputTest, ListShowsTheReflectionsAsReadAndDiscsShowEveryCopy) {
  // Signed -, unsigned, signed +, and signed with F exactly 0.
  set_p2({{3, -2, 123.4567f, 4.5f, -1}, {1, 0, 50.0f, 2.0f, 0}, {2, 5, 77.7f, 1.25f, +1}, {4, 1, 0.0f, 1.0f, +1}});
  write_out();
  Lines page = lines_of("tavelin.ps_1");
  EXPECT_EQ(list_entries(page), (Lines{
                                    "-780.000  540.000 M (  3  -2(-)) show",
                                    "-780.000  530.000 M (  2   5(+)) show",
                                    "-780.000  520.000 M (  4   1(+)) show",
                                }));
  Lines discs;
  int arcs = 0;
  for (const std::string &l : page) {
    if (l == DISC_PLUS || l == DISC_MINUS || l == DISC_UNSIGNED) discs.push_back(l);
    if (l.find(" 0 365 arc stroke newpath") != std::string::npos) ++arcs;
  }
  EXPECT_EQ(arcs, nof_refl);
  // A signed zero amplitude is drawn as not above 0.
  const Lines colours = {DISC_MINUS, DISC_UNSIGNED, DISC_PLUS, DISC_MINUS};
  Lines expected = colours;
  expected.insert(expected.end(), colours.begin(), colours.end());
  EXPECT_EQ(discs, expected);
}

TEST_F(OutputTest, PenTableFollowsGridZoomAndContourCount) {
  struct Case {
    int gx, gy;
    float zoom;
    int intervals, index;
    const char *text;
  };
  const Case cases[] = {
      {64, 64, 1.0f, 7, COLOUR_LOW_CONTOUR, " 0.5 0.0 0.125 setrgbcolor\n  0.700000 setlinewidth\n"},
      {64, 64, 1.0f, 7, COLOUR_TEXT, " 0.25 0.5 0.5 setrgbcolor\n  0.700000 setlinewidth\n"},
      {64, 96, 1.0f, 7, COLOUR_TEXT, " 0.25 0.5 0.5 setrgbcolor\n  0.466667 setlinewidth\n"},
      {128, 64, 2.0f, 7, COLOUR_LOW_CONTOUR, " 0.5 0.0 0.125 setrgbcolor\n  0.700000 setlinewidth\n"},
      {64, 64, 1.0f, 8, COLOUR_TEXT, " 0.25 0.5 0.5 setrgbcolor\n  0.612500 setlinewidth\n"},
      {64, 64, 1.0f, 7, COLOUR_PAGE_AXES, " 0.5 0.0 0.125 setrgbcolor\n 0.5 setlinewidth\n"},
      {64, 64, 1.0f, 7, COLOUR_AXES, " 0.0 0.0 0.5 setrgbcolor\n 1.5 setlinewidth\n"},
      {64, 64, 1.0f, 7, COLOUR_BACKGROUND, ""},
  };
  for (const Case &c : cases) {
    grid_x = c.gx;
    grid_y = c.gy;
    Zoom = c.zoom;
    Default_nof_contours = c.intervals;
    EXPECT_EQ(written([&](FILE *f) { colorps(f, c.index); }), c.text) << c.index << " " << c.gx << "x" << c.gy;
  }
}

TEST_F(OutputTest, PageTransformTurnsTheScreenAQuarterTurn) {
  ASSERT_EQ(SCALE_PS, 0.5224609375f);
  EXPECT_EQ(written([](FILE *f) { moveps(f, 0, 0); }), "  30.000  698.750 M ");
  EXPECT_EQ(written([](FILE *f) { drawps(f, 100, 200); }), " 134.492  646.504 C\n");
  EXPECT_EQ(written([](FILE *f) {
              moveps(f, 0, 0);
              drawps(f, 100, 200);
            }),
            "  30.000  698.750 M  134.492  646.504 C\n");
}

// The page points are written exactly as printf's "% 8.3f" writes them: the C library's printf is the
// reference, on points across the page and beyond it, ties of the third decimal, signs, zeros and numbers
// wider than the field.
TEST_F(OutputTest, PagePointsAreWrittenAsPrintfWritesThem) {
  std::vector<std::pair<double, double>> screen;
  for (int i = -300; i <= 3000; i += 7)
    for (int j = -300; j <= 3000; j += 11) screen.push_back({i + 0.37 * j / 997, j - 0.61 * i / 991});
  // Whole pixels: the scale is 535/1024, so some of their page coordinates end exactly on a tie of the
  // third decimal (x.xxx5), which printf rounds to even.
  for (int v = -1024; v < 2048; ++v) screen.push_back({v, v});
  // Screen points whose page coordinates end on a tie, or fall on zero and below it.
  for (double t : {0.0, -0.0, 1e-9, -1e-9, 0.0005, -0.0005, 1.0005, 2.675, -2.675, 1e7, -1e7, 1e12, -1e12, 1e300})
    for (double u : {0.0, 31.0, -57.4296875, 1280.0}) screen.push_back({t, u});
  for (const auto &p : screen) {
    double px, py;
    page_point(p.first, p.second, &px, &py);
    char want[700];
    std::snprintf(want, sizeof want, "% 8.3f % 8.3f M % 8.3f % 8.3f C\n", px, py, px, py);
    ASSERT_EQ(written([&](FILE *f) {
                moveps(f, p.first, p.second);
                drawps(f, p.first, p.second);
              }),
              want)
        << p.first << " " << p.second;
  }
}

TEST_F(OutputTest, DiscsAreRingsOfTwiceTheGivenRadius) {
  const char *const geometry =
      "  4.1797 setlinewidth\n"
      " 136.582  646.504 M\n"
      " 134.492  646.504    2.090 0 365 arc stroke newpath\n";
  struct Case {
    int index;
    std::string colour;
  };
  const Case cases[] = {
      {COLOUR_PLUS, std::string(DISC_PLUS) + "\n"},
      {COLOUR_MINUS, std::string(DISC_MINUS) + "\n"},
      {COLOUR_TEXT, std::string(DISC_UNSIGNED) + "\n"},
      {COLOUR_AXES, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(written([&](FILE *f) { circfps(f, 100, 200, 4, c.index); }), c.colour + geometry) << c.index;
}

// The frame lines and every contour segment, level by level, as pairs of page points.
TEST_F(OutputTest, FrameAndContoursFollowTheScreenWalk) {
  set_p2({{3, -2, 123.4567f, 4.5f, -1}});
  write_out();
  Lines page = lines_of("tavelin.ps_1");

  // At zoom 1 the frame is the four cell edges over the whole tile; the first runs along q = 0.25.
  float lines[4][4];
  ASSERT_EQ(cell_frame(lines), 4);
  size_t at = 0;
  while (at < page.size() && page[at] != " 0.0 0.0 0.5 setrgbcolor") ++at;
  ASSERT_LT(at + 6, page.size());
  EXPECT_EQ(page[at + 1], " 1.5 setlinewidth");
  // Screen (520 + 700/128, 255) to (1220, 255).
  EXPECT_EQ(page[at + 2], " 163.228  424.213 M  163.228   61.348 C");
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(page[at + i].find(" M ") != std::string::npos) << page[at + i];

  // Five levels: the lowest in the low pen, the others in the teal one, each with its segments,
  // all inside the map box on the page.
  Lines pens;
  std::vector<int> segments;
  for (size_t i = at + 6; i < page.size() - 1; ++i) {
    const std::string &l = page[i];
    if (starts_with(l, " 0.5 0.0 0.125") || starts_with(l, " 0.25 0.5 0.5")) {
      pens.push_back(l);
      segments.push_back(0);
      continue;
    }
    if (l.find("setlinewidth") != std::string::npos) continue;
    double x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf M %lf %lf C", &x1, &y1, &x2, &y2), 4) << l;
    ASSERT_FALSE(segments.empty());
    ++segments.back();
    for (double x : {x1, x2}) {
      EXPECT_GE(x, 80 * 0.5224609375 + 30 - 0.001);
      EXPECT_LE(x, 780 * 0.5224609375 + 30 + 0.001);
    }
    for (double y : {y1, y2}) {
      EXPECT_GE(y, (1280 - 1220) * 0.5224609375 + 30 - 0.001);
      EXPECT_LE(y, (1280 - 520) * 0.5224609375 + 30 + 0.001);
    }
  }
  EXPECT_EQ(pens, (Lines{" 0.5 0.0 0.125 setrgbcolor", " 0.25 0.5 0.5 setrgbcolor", " 0.25 0.5 0.5 setrgbcolor",
                         " 0.25 0.5 0.5 setrgbcolor", " 0.25 0.5 0.5 setrgbcolor"}));
  for (int count : segments) EXPECT_GT(count, 10);
}

// Ghostscript draws the page of a real map: the benchmark p2 data read and expanded, its true signs
// given, the Fourier map computed and contoured, then the red and blue discs in the lattice panel and
// frame and contours in the map box (the png16m device does not smooth edges, so colours are the
// pens' own, give or take rounding).
TEST_F(OutputTest, GhostscriptDrawsTheDiscsAndTheMapOfARealMap) {
  compute_real_map("p2_g64", true);
  write_out();
  free_real_map();
  ASSERT_GT(nof_contours, 2);

  Rendering r = render(dir_ + "/tavelin.ps_1");
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.messages, "");
  const RgbImage image = read_rgb_png(r.png);
  ASSERT_GT(image.width, 0);
  const std::vector<unsigned char> &rgb = image.rgb;
  const int w = image.width, h = image.height;

  // Pixels of a colour in the page rectangle around the screen box [sx1, sx2] x [sy1, sy2].
  auto count = [&](float sx1, float sy1, float sx2, float sy2, int cr, int cg, int cb) {
    const double s = SCALE_PS * 50 / 72.0, margin = 30 * 50 / 72.0;
    const int left = static_cast<int>(sy1 * s + margin), right = static_cast<int>(sy2 * s + margin);
    const int top = h - static_cast<int>((WIDTH - sx1) * s + margin);
    const int bottom = h - static_cast<int>((WIDTH - sx2) * s + margin);
    int n = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, h - 1); ++y)
      for (int x = std::max(left, 0); x <= std::min(right, w - 1); ++x) {
        const unsigned char *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        if (std::abs(p[0] - cr) <= 2 && std::abs(p[1] - cg) <= 2 && std::abs(p[2] - cb) <= 2) ++n;
      }
    return n;
  };
  const float lattice[4] = {0, 20, transWidth + 10, HEIGHT - 425.0f};  // the panel's erase box
  EXPECT_GT(count(lattice[0], lattice[1], lattice[2], lattice[3], 255, 26, 26), 100);  // signed +
  EXPECT_GT(count(lattice[0], lattice[1], lattice[2], lattice[3], 0, 0, 255), 100);    // signed -
  const float map[4] = {synthXstart, synthYstart, synthXstart + Xscale, synthYstart + Yscale};
  EXPECT_EQ(count(map[0], map[1], map[2], map[3], 255, 26, 26), 0);       // no disc strays into the map
  EXPECT_GT(count(map[0], map[1], map[2], map[3], 0, 0, 128), 200);       // frame
  EXPECT_GT(count(map[0], map[1], map[2], map[3], 64, 128, 128), 1000);   // contours
  EXPECT_GT(count(map[0], map[1], map[2], map[3], 128, 0, 32), 200);      // lowest level
}

// The frame is the screen's: none at zoom 2 about the centre, where the cell touches the view's edges.
TEST_F(OutputTest, FrameFollowsTheZoom) {
  set_p2({{3, -2, 123.4567f, 4.5f, -1}});
  const struct {
    float zoom;
    int lines;
  } cases[] = {{1.0f, 4}, {0.5f, 4}, {1.5f, 4}, {2.0f, 0}};
  for (const auto &c : cases) {
    std::string n = std::to_string(FILE_COUNT);
    Zoom = c.zoom;
    write_out();
    Lines page = lines_of("tavelin.ps_" + n);
    size_t at = 0;
    while (at < page.size() && page[at] != " 0.0 0.0 0.5 setrgbcolor") ++at;
    ASSERT_LT(at + 2, page.size());
    int lines = 0;
    while (at + 2 + lines < page.size() && page[at + 2 + lines].find(" C") != std::string::npos) ++lines;
    EXPECT_EQ(lines, c.lines) << c.zoom;
  }
}
