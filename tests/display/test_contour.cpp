// Contouring: exact drawing calls of small hand-made tiles, and the fast walk against a plain walk.
#include <gtest/gtest.h>  // for TEST, EXPECT_*
#include <algorithm>      // for std::min
#include <cmath>          // for fabs, sin, cos, trunc, M_PI, INFINITY, NAN
#include <cstdlib>        // for setenv, unsetenv
#include <string>         // for std::string
#include <vector>         // for std::vector
#include "core/state.h"         // for Synth, grid_x, grid_y, contours, nof_contours, Zoom, ...
#include "display/contour.h"    // for contour, walk_contours, cell_frame, tile_to_screen, ContourSink
#include "display/gl/gl.h"      // for gl_record, GlCall, GlOp, COLOUR_*
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

// A display tile of 2 gx by 2 gy values with 1-based rows and columns, installed as Synth.
struct Tile {
  int gx, gy;
  std::vector<float> data;
  std::vector<float *> rows;
  std::vector<float **> planes;
  Tile(int gx_, int gy_) : gx(gx_), gy(gy_), data(4 * gx_ * gy_ + 1), rows(2 * gy_ + 1), planes(2) {
    for (int i = 1; i <= 2 * gy; i++) rows[i] = data.data() + (i - 1) * 2 * gx;
    planes[1] = rows.data();
    Synth = planes.data();
    grid_x = gx;
    grid_y = gy;
  }
  float &at(int i, int j) { return rows[i][j]; }
};

// Start-up's state with a map panel of round numbers: 400 x 300 pixels at (100, 50), gamma 90, zoom 1.
void plain_panel(const std::vector<float> &levels) {
  fresh_headless_state();
  synthXstart = 100;
  synthYstart = 50;
  Xscale = 400;
  Yscale = 300;
  TANBH = 0;
  nof_contours = (int)levels.size();
  for (size_t k = 0; k < levels.size(); k++) contours[k] = levels[k];
}

std::vector<GlCall> record_contour() {
  std::vector<GlCall> calls;
  gl_record(&calls);
  contour();
  gl_record(nullptr);
  return calls;
}

// The calls after the frame and labels: from the first level colour on.
std::vector<GlCall> contour_part(const std::vector<GlCall> &calls) {
  for (size_t i = 1; i < calls.size(); i++)
    if (calls[i].op == GlOp::Color) return std::vector<GlCall>(calls.begin() + i, calls.end());
  return {};
}

// An expected call: the op, and the place in zoomed tile coordinates (gamma 90 panel above)
// or the colour index.
struct Want {
  GlOp op;
  double p, q;
};
Want col(int c) { return {GlOp::Color, (double)c, 0}; }
Want mv(double p, double q) { return {GlOp::Move, p, q}; }
Want dr(double p, double q) { return {GlOp::Draw, p, q}; }
Want pt(double p, double q) { return {GlOp::Point, p, q}; }

void expect_calls(const std::vector<GlCall> &got, const std::vector<Want> &want, const std::string &name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ((int)got[i].op, (int)want[i].op) << name << " call " << i;
    if (want[i].op == GlOp::Color) {
      EXPECT_EQ(got[i].colour, (int)want[i].p) << name << " call " << i;
    } else {
      EXPECT_FLOAT_EQ(got[i].x, 100 + 400 * want[i].p) << name << " call " << i;
      EXPECT_FLOAT_EQ(got[i].y, 50 + 300 * want[i].q) << name << " call " << i;
    }
  }
}

TEST(TileToScreen, RectangleAtGamma90AndObliqueDrop) {
  plain_panel({});
  float x, y;
  tile_to_screen(0.5f, 0.75f, &x, &y);
  EXPECT_FLOAT_EQ(x, 300);
  EXPECT_FLOAT_EQ(y, 275);
  // tan(gamma - 90) = 0.25: the a axis drops 100 pixels across the width, b is 200 pixels long.
  TANBH = 0.25f;
  tile_to_screen(0.5f, 0.75f, &x, &y);
  EXPECT_FLOAT_EQ(x, 300);
  EXPECT_FLOAT_EQ(y, 50 + 50 + 150);
  tile_to_screen(1.0f, 0.0f, &x, &y);
  EXPECT_FLOAT_EQ(y, 50);
  tile_to_screen(0.0f, 1.0f, &x, &y);
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 50 + 100 + 200);
}

// One cell (grid 1): A upper left, D upper right, B lower left, C lower right; corners at
// p = 0.5 (left), 1 (right), q = 1 (upper), 0.5 (lower).
struct CellCase {
  const char *name;
  float A, D, B, C;
  std::vector<float> levels;
  float zoom;
  std::vector<Want> want;
};

TEST(Contour, SingleCellCases) {
  const std::vector<CellCase> cases = {
      {"left then upper", 0, 1, 1, 1, {0.5f}, 1, {col(COLOUR_LOW_CONTOUR), mv(0.5, 0.75), dr(0.75, 1)}},
      {"saddle gives four dots", 1, 0, 0, 1, {0.5f}, 1,
       {col(COLOUR_LOW_CONTOUR), pt(0.5, 0.75), pt(0.75, 0.5), pt(1, 0.75), pt(0.75, 1)}},
      {"corner touch is a zero-length segment", 0.5f, 1, 1, 1, {0.5f}, 1,
       {col(COLOUR_LOW_CONTOUR), mv(0.5, 1), dr(0.5, 1)}},
      {"three points are dots", 0.5f, 1, 0, 1, {0.5f}, 1,
       {col(COLOUR_LOW_CONTOUR), pt(0.5, 1), pt(0.75, 0.5), pt(0.5, 1)}},
      {"edge on the level takes its first corner", 2, 2, 2, 2, {2}, 1,
       {col(COLOUR_TEXT), pt(0.5, 1), pt(0.5, 0.5), pt(1, 1), pt(0.5, 1)}},
      {"left then lower, level colours", 0, 0, 2, 0, {0.999f, 1, 1.5f}, 1,
       {col(COLOUR_LOW_CONTOUR), mv(0.5, 0.5 + 0.5 * (1 - 0.999f / 2)), dr(0.5 + 0.5 * (2 - 0.999f) / 2, 0.5),
        col(COLOUR_TEXT), mv(0.5, 0.75), dr(0.75, 0.5), col(COLOUR_TEXT), mv(0.5, 0.5 + 0.5 * 0.25),
        dr(0.5 + 0.5 * 0.25, 0.5)}},
      {"levels that cross nothing keep their colour", 0, 0, 0, 0, {5, 6}, 1, {col(COLOUR_TEXT), col(COLOUR_TEXT)}},
      // Zoom 2 about the centre: the cell's visible part is p, q in [0.5, 0.75].
      {"zoom keeps a cell on the window edge", 0, 0, 1, 0, {0.5f}, 2,
       {col(COLOUR_LOW_CONTOUR), mv(0.5, 1), dr(1, 0.5)}},
      {"zoom drops a cell with one point outside", 0, 1, 1, 1, {0.5f}, 2, {col(COLOUR_LOW_CONTOUR)}},
  };
  for (const CellCase &c : cases) {
    plain_panel(c.levels);
    Tile tile(1, 1);
    Zoom = c.zoom;
    tile.at(2, 1) = c.A;
    tile.at(2, 2) = c.D;
    tile.at(1, 1) = c.B;
    tile.at(1, 2) = c.C;
    expect_calls(contour_part(record_contour()), c.want, c.name);
  }
}

// The frame, as zoomed tile coordinates of the four lines, and whether labels follow.
struct FrameCase {
  const char *name;
  float zoom, p_centre, q_centre;
  std::vector<Want> want;  // after color(COLOUR_AXES)
};

TEST(Contour, FrameRulesByZoom) {
  const double dx = 0.25, dy = 0.25;  // grid 2
  auto z = [](double t, double zoom, double c) { return (t - c) * zoom + c; };
  const std::vector<FrameCase> cases = {
      {"zoom 1 draws the extended edges", 1, 0.5f, 0.5f,
       {mv(dx, 0.25), dr(1, 0.25), mv(dx, 0.75), dr(1, 0.75), mv(0.25, dy), dr(0.25, 1), mv(0.75, dy),
        dr(0.75, 1)}},
      {"zoom 0.5 shrinks the extended edges", 0.5f, 0.5f, 0.5f,
       {mv(z(dx, 0.5, 0.5), 0.375), dr(0.75, 0.375), mv(z(dx, 0.5, 0.5), 0.625), dr(0.75, 0.625),
        mv(0.375, z(dy, 0.5, 0.5)), dr(0.375, 0.75), mv(0.625, z(dy, 0.5, 0.5)), dr(0.625, 0.75)}},
      {"zoom 1.5 draws the outline", 1.5f, 0.5f, 0.5f,
       {mv(0.125, 0.125), dr(0.875, 0.125), mv(0.125, 0.875), dr(0.875, 0.875), mv(0.125, 0.125),
        dr(0.125, 0.875), mv(0.875, 0.125), dr(0.875, 0.875)}},
      {"zoom 2 has the cell on the window edge: no frame", 2, 0.5f, 0.5f, {}},
      {"zoom 1.5 off centre cuts the cell: no frame", 1.5f, 0.8f, 0.5f, {}},
  };
  for (const FrameCase &c : cases) {
    plain_panel({});
    Tile tile(2, 2);
    Zoom = c.zoom;
    YFourier = c.p_centre;
    XFourier = c.q_centre;
    std::vector<GlCall> calls = record_contour();
    ASSERT_GE(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].op, GlOp::Color) << c.name;
    EXPECT_EQ(calls[0].colour, COLOUR_AXES) << c.name;
    if (c.want.empty()) {
      EXPECT_EQ(calls.size(), 1u) << c.name;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u + 8 + 6) << c.name;
    expect_calls(std::vector<GlCall>(calls.begin() + 1, calls.begin() + 9), c.want, c.name);
    // Labels b, 0, a at the zoomed corners (0.25, 0.75), (0.25, 0.25), (0.75, 0.25) with offsets.
    const double zm = c.zoom, pc = c.p_centre, qc = c.q_centre;
    const struct {
      double p, q, ox, oy;
      const char *text;
    } labels[3] = {{0.25, 0.75, -8, 8, "b"}, {0.25, 0.25, -8, -8, "0"}, {0.75, 0.25, 8, -8, "a"}};
    for (int i = 0; i < 3; i++) {
      const GlCall &m = calls[9 + 2 * i], &t = calls[10 + 2 * i];
      EXPECT_EQ(m.op, GlOp::Cmov) << c.name;
      EXPECT_FLOAT_EQ(m.x, 100 + 400 * z(labels[i].p, zm, pc) + labels[i].ox) << c.name;
      EXPECT_FLOAT_EQ(m.y, 50 + 300 * z(labels[i].q, zm, qc) + labels[i].oy) << c.name;
      EXPECT_EQ(t.op, GlOp::Text) << c.name;
      EXPECT_EQ(t.text, labels[i].text) << c.name;
      EXPECT_EQ(t.colour, COLOUR_AXES) << c.name;
    }
  }
}

TEST(Contour, CellFrameGivesZoomedLinesOrNone) {
  plain_panel({});
  Tile tile(2, 2);
  float lines[4][4];
  Zoom = 1.5f;
  ASSERT_EQ(cell_frame(lines), 4);
  EXPECT_FLOAT_EQ(lines[0][0], 0.125f);
  EXPECT_FLOAT_EQ(lines[3][3], 0.875f);
  Zoom = 2;
  EXPECT_EQ(cell_frame(lines), 0);
}

// What the walk reports, as a flat list: level marks, segments and dots.
struct Event {
  char kind;  // 'L' level, 'S' segment, 'P' dots
  int level;
  std::vector<float> xy;
  bool operator==(const Event &o) const { return kind == o.kind && level == o.level && xy == o.xy; }
};

struct RecordingSink : ContourSink {
  std::vector<Event> events;
  int current = -1;
  void level(int i) override {
    current = i;
    events.push_back({'L', i, {}});
  }
  void segment(float x1, float y1, float x2, float y2) override {
    events.push_back({'S', current, {x1, y1, x2, y2}});
  }
  void points(const float *xy, int n) override { events.push_back({'P', current, std::vector<float>(xy, xy + 2 * n)}); }
};

// The walk written plainly: every level over every cell, in the fixed order.
std::vector<Event> plain_walk() {
  std::vector<Event> out;
  const double dx = (float)(1.0 / (2.0 * grid_x)), dy = (float)(1.0 / (2.0 * grid_y));
  for (int k = 0; k < nof_contours; k++) {
    const float L = contours[k];
    out.push_back({'L', k, {}});
    for (int n = 2 * grid_y; n >= 2; n--) {
      for (int j = 1; j <= 2 * grid_x - 1; j++) {
        const float A = Synth[1][n][j], D = Synth[1][n][j + 1], B = Synth[1][n - 1][j], C = Synth[1][n - 1][j + 1];
        auto frac = [&](float v1, float v2) {
          return v1 == v2 ? 0.0 : std::fabs((double)v1 - L) / std::fabs((double)v1 - v2);
        };
        std::vector<double> pq;
        const double pl = (double)j / (2 * grid_x), pr = (double)(j + 1) / (2 * grid_x);
        const double qu = (double)n / (2 * grid_y), qd = (double)(n - 1) / (2 * grid_y);
        if ((A - L) * (B - L) <= 0) pq.insert(pq.end(), {pl, qu - dy * frac(A, B)});
        if ((B - L) * (C - L) <= 0) pq.insert(pq.end(), {pl + dx * frac(B, C), qd});
        if ((D - L) * (C - L) <= 0) pq.insert(pq.end(), {pr, qu - dy * frac(D, C)});
        if ((A - L) * (D - L) <= 0) pq.insert(pq.end(), {pl + dx * frac(A, D), qu});
        if (pq.empty()) continue;
        bool inside = true;
        std::vector<float> xy(pq.size());
        for (size_t i = 0; i < pq.size(); i += 2) {
          const double p = (pq[i] - YFourier) * Zoom + YFourier, q = (pq[i + 1] - XFourier) * Zoom + XFourier;
          if (!(p >= 0 && p <= 1 && q >= 0 && q <= 1)) inside = false;
          tile_to_screen(p, q, &xy[i], &xy[i + 1]);
        }
        if (inside) out.push_back({pq.size() == 4 ? 'S' : 'P', k, xy});
      }
    }
  }
  return out;
}

// The drawing calls that the screen makes for a list of events.
std::vector<GlCall> calls_from_events(const std::vector<Event> &events) {
  std::vector<GlCall> out;
  for (const Event &e : events) {
    if (e.kind == 'L') {
      GlCall c;
      c.op = GlOp::Color;
      c.colour = contours[e.level] < 1 ? COLOUR_LOW_CONTOUR : COLOUR_TEXT;
      out.push_back(c);
    } else {
      for (size_t i = 0; i < e.xy.size(); i += 2) {
        GlCall c;
        c.op = e.kind == 'P' ? GlOp::Point : (i == 0 ? GlOp::Move : GlOp::Draw);
        c.x = e.xy[i];
        c.y = e.xy[i + 1];
        out.push_back(c);
      }
    }
  }
  return out;
}

bool same_calls(const std::vector<GlCall> &a, const std::vector<GlCall> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].op != b[i].op) return false;
    if (a[i].op == GlOp::Color ? a[i].colour != b[i].colour : (a[i].x != b[i].x || a[i].y != b[i].y)) return false;
  }
  return true;
}

// The walk over the installed tile and state, to the page and to the screen, against the plain walk.
void expect_walks_match(const std::string &name) {
  const std::vector<Event> want = plain_walk();
  RecordingSink sink;
  walk_contours(sink);
  EXPECT_TRUE(sink.events == want) << name << ": " << sink.events.size() << " events, want " << want.size();
  // The screen path, a separate instance of the same walk.
  EXPECT_TRUE(same_calls(contour_part(record_contour()), calls_from_events(want))) << name << " (screen)";
  // The walk keeps no state between maps: a second walk gives the same.
  RecordingSink again;
  walk_contours(again);
  EXPECT_TRUE(again.events == want) << name << " (again)";
}

// A wavy tile with plateaus on some levels, so that ties, saddles and corner touches occur.
void fill_wavy(Tile &tile, unsigned seed) {
  for (int i = 1; i <= 2 * tile.gy; i++) {
    for (int j = 1; j <= 2 * tile.gx; j++) {
      seed = seed * 1103515245u + 12345u;
      const double noise = (double)((seed >> 16) & 0x7fff) / 32768.0;
      float v = (float)(500 * std::sin(0.7 * i) * std::sin(0.45 * j + 0.3 * i) + 300 * noise);
      if ((seed >> 8) % 7 == 0) v = 200;  // exactly on a level
      tile.at(i, j) = v;
    }
  }
}

struct WalkCase {
  const char *name;
  int gx, gy;
  std::vector<float> levels;
  float zoom, p_centre, q_centre, tanbh;
  bool holes = false;  // an infinite and a missing value in the tile
  int copies = 0;      // 1: the tile is two by two copies of its lower left quarter; 2: but for one value
};

TEST(Contour, FastWalkMatchesPlainWalk) {
  std::vector<float> forty;
  for (int k = 0; k < 40; k++) forty.push_back(-600 + 30 * k);
  const std::vector<WalkCase> cases = {
      {"few levels", 12, 10, {0.001f, 200, 400.5f}, 1, 0.5f, 0.5f, 0},
      {"forty levels, more visits than one sort holds", 9, 11, forty, 1, 0.5f, 0.5f, 0.2f},
      {"repeated level", 8, 8, {-100, 200, 200, 300}, 1, 0.5f, 0.5f, 0},
      {"zoomed off centre", 12, 10, {0.001f, 100, 200, 350}, 2.3f, 0.65f, 0.35f, -0.1f},
      {"shrunken", 10, 12, {0.001f, 200, 333}, 0.6f, 0.5f, 0.5f, 0},
      {"zoomed to a corner", 10, 10, forty, 5, 0.05f, 0.95f, 0},
      {"infinite and missing values", 8, 8, {0.001f, 200, 400.5f}, 1, 0.5f, 0.5f, 0, true},
      {"two by two copies of the cell", 12, 10, {0.001f, 200, 400.5f}, 1, 0.5f, 0.5f, 0.2f, false, 1},
      {"copies but for one value up right", 12, 10, {0.001f, 200, 400.5f}, 1, 0.5f, 0.5f, 0, false, 2},
      {"copies, zoomed", 12, 10, forty, 1.7f, 0.45f, 0.55f, 0, false, 1},
  };
  for (const WalkCase &c : cases) {
    plain_panel(c.levels);
    Tile tile(c.gx, c.gy);
    fill_wavy(tile, (unsigned)c.gx * 31 + c.gy);
    if (c.holes) {
      tile.at(5, 6) = INFINITY;
      tile.at(9, 3) = NAN;
    }
    if (c.copies) {
      for (int i = 1; i <= 2 * c.gy; i++)
        for (int j = 1; j <= 2 * c.gx; j++) tile.at(i, j) = tile.at((i - 1) % c.gy + 1, (j - 1) % c.gx + 1);
      float &odd = tile.at(2 * c.gy - 1, 2 * c.gx - 2);
      if (c.copies == 2) odd = odd > 0 ? -900 : 900;
    }
    Zoom = c.zoom;
    YFourier = c.p_centre;
    XFourier = c.q_centre;
    TANBH = c.tanbh;
    expect_walks_match(c.name);
  }
}

// A view of the installed tile: zoom and centre.
struct View {
  const char *name;
  float zoom, p_centre, q_centre;
};
const View views[] = {{"whole", 1, 0.5f, 0.5f}, {"zoomed off centre", 1.4f, 0.55f, 0.45f}};

// The walk copies level indices and cell ranges across the tile only when the tile repeats the unit
// cell; a copy made wrongly shows where the copy lacks a crossing that the true values have. So the
// tile here is two by two copies of a cell whose values (50..150) cross none of the levels, and
// one odd value (900, above every level) breaks the repeat: it sits at every row and column in
// turn, and again with its copy one cell up, so that the rows repeat and the columns do not.
TEST(Contour, FastWalkMatchesPlainWalkWhereverTheRepeatBreaks) {
  const int gx = 5, gy = 4;
  const std::vector<float> levels = {0.001f, 200, 400.5f};
  for (const View &view : views) {
    for (int pair = 0; pair < 2; pair++) {
      for (int i = 1; i <= (pair ? gy : 2 * gy); i++) {
        for (int j = 1; j <= 2 * gx; j++) {
          plain_panel(levels);
          Tile tile(gx, gy);
          for (int r = 1; r <= 2 * gy; r++)
            for (int c = 1; c <= 2 * gx; c++) {
              const int r0 = (r - 1) % gy, c0 = (c - 1) % gx;
              tile.at(r, c) = (float)(100 + 50 * std::sin(1.3 * r0 + 2.1 * c0));
            }
          tile.at(i, j) = 900;
          if (pair) tile.at(i + gy, j) = 900;
          Zoom = view.zoom;
          YFourier = view.p_centre;
          XFourier = view.q_centre;
          const std::string name = std::string(view.name) +
                                   (pair ? ", odd value and its copy a cell up at (" : ", odd value at (") +
                                   std::to_string(i) + ", " + std::to_string(j) + ")";
          expect_walks_match(name);
        }
      }
    }
  }
}

// Sum and minimum superposition tiles: two copies of a periodic map shifted apart, each place of
// the tile taken from the map at its offset truncated toward zero, as the superposition map is
// made. Truncation toward zero puts the same map column (or row) twice where the offset changes
// sign, so such a tile is near the two by two copies of a cell but not exactly.
TEST(Contour, FastWalkMatchesPlainWalkOnSuperpositionTiles) {
  const int gx = 12, gy = 10;
  std::vector<float> map(gx * gy);
  for (int r = 0; r < gy; r++)
    for (int c = 0; c < gx; c++)
      map[r * gx + c] = (float)(400 + 300 * std::cos(2 * M_PI * (2 * c + r) / gx) * std::cos(2 * M_PI * r / gy));
  auto wrap = [](double offset, int grid) { return ((int)std::trunc(offset) + 10 * grid) % grid; };
  std::vector<float> forty;
  for (int k = 0; k < 40; k++) forty.push_back(0.001f + 24.975f * k);
  const struct {
    const char *name;
    double sx, sy;  // the vector in grid steps
    bool sum;
  } shifts[] = {{"minimum, (3.6, 2.2)", 3.6, 2.2, false}, {"sum, (7.3, 5.5)", 7.3, 5.5, true},
                {"minimum, (0, 0)", 0, 0, false},       {"minimum, (11.9, 9.9)", 11.9, 9.9, false}};
  for (const View &view : views) {
    for (const auto &shift : shifts) {
      plain_panel(forty);
      Tile tile(gx, gy);
      for (int i = 1; i <= 2 * gy; i++) {
        const int v = i - gy / 2;
        for (int j = 1; j <= 2 * gx; j++) {
          const int u = j - gx / 2;
          const float a = map[wrap(v - shift.sy / 2, gy) * gx + wrap(u - shift.sx / 2, gx)];
          const float b = map[wrap(v + shift.sy / 2, gy) * gx + wrap(u + shift.sx / 2, gx)];
          tile.at(i, j) = shift.sum ? (a + b) / 2 : std::min(a, b);
        }
      }
      Zoom = view.zoom;
      YFourier = view.p_centre;
      XFourier = view.q_centre;
      expect_walks_match(std::string(view.name) + ", " + shift.name);
    }
  }
}

// The picture of the map panel (the whole framebuffer) after contour() with the given threads.
std::vector<int> picture_with_threads(const char *threads) {
  setenv("TAVELIN_THREADS", threads, 1);
  gl_init_headless(1280, 1024);
  contour();
  unsetenv("TAVELIN_THREADS");
  std::vector<int> pixels;
  pixels.reserve(1280 * 1024);
  for (int y = 0; y < 1024; y++)
    for (int x = 0; x < 1280; x++) pixels.push_back(gl_pixel(x, y));
  return pixels;
}

// Two threads draw the picture by strips of screen columns: it must be the one pass's, pixel
// for pixel, whatever the cells' width on the screen (down to a fraction of a pixel), the zoom,
// the slant and lines that leave the framebuffer.
TEST(Contour, TwoThreadsDrawTheSamePictureAsOne) {
  std::vector<float> forty;
  for (int k = 0; k < 40; k++) forty.push_back(-600 + 30 * k);
  const struct {
    const char *name;
    int gx, gy;
    float zoom, p_centre, q_centre, tanbh;
    float left, width;  // the panel's place and width on the screen
  } cases[] = {
      {"wide cells", 40, 30, 1, 0.5f, 0.5f, 0.2f, 500, 700},
      {"cells of a fraction of a pixel", 900, 60, 1, 0.5f, 0.5f, 0, 470, 750},
      {"zoomed off centre, slanted", 120, 100, 2.7f, 0.35f, 0.6f, -0.3f, 500, 700},
      {"shrunken", 200, 150, 0.4f, 0.5f, 0.5f, 0, 480, 760},
      {"panel past the framebuffer's edges", 150, 120, 1, 0.5f, 0.5f, 0.5f, 900, 1100},
  };
  for (const auto &c : cases) {
    plain_panel(forty);
    Tile tile(c.gx, c.gy);
    fill_wavy(tile, (unsigned)c.gx * 7 + c.gy);
    synthXstart = c.left;
    Xscale = c.width;
    Yscale = 900;
    synthYstart = 60;
    Zoom = c.zoom;
    YFourier = c.p_centre;
    XFourier = c.q_centre;
    TANBH = c.tanbh;
    const std::vector<int> one = picture_with_threads("1"), two = picture_with_threads("2");
    size_t differ = 0, drawn = 0;
    for (size_t i = 0; i < one.size(); i++) {
      differ += one[i] != two[i];
      drawn += one[i] != 0;
    }
    EXPECT_EQ(differ, 0u) << c.name;
    EXPECT_GT(drawn, 10000u) << c.name;  // the case draws something
  }
}

}  // namespace
