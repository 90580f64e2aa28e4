// Segments joined into polylines where they meet end to end, and polylines thinned by Douglas-Peucker.
#include <gtest/gtest.h>
#include <string>                    // for std::string
#include <vector>                    // for std::vector
#include "output/pages/polylines.h"  // for PolylineJoiner, Polyline, thin_polyline

namespace {

struct Seg {
  float x1, y1, x2, y2;
};

// The polylines as text, "(x y)(x y)..." each, closed ones ending in "z", in the joiner's order.
std::vector<std::string> joined(const std::vector<Seg> &segments) {
  PolylineJoiner joiner;
  for (const Seg &s : segments) joiner.add(s.x1, s.y1, s.x2, s.y2);
  std::vector<float> points;
  std::vector<Polyline> lines;
  joiner.join(&points, &lines);
  EXPECT_TRUE(joiner.empty());
  std::vector<std::string> out;
  for (const Polyline &l : lines) {
    std::string text;
    for (int i = 0; i < l.count; ++i)
      text += "(" + std::to_string(int(points[2 * (l.first + i)])) + " " + std::to_string(int(points[2 * (l.first + i) + 1])) + ")";
    out.push_back(text + (l.closed ? "z" : ""));
  }
  return out;
}

}  // namespace

TEST(PolylineJoiner, JoinsSegmentsThatMeetEndToEnd) {
  struct Case {
    const char *what;
    std::vector<Seg> segments;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a chain given out of order, one segment reversed",
       {{1, 0, 2, 0}, {3, 1, 2, 0}, {0, 0, 1, 0}},
       {"(3 1)(2 0)(1 0)(0 0)"}},
      {"a square: a closed polyline, its start not repeated",
       {{0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 0}},
       {"(0 0)(1 0)(1 1)(0 1)z"}},
      {"two pieces that do not touch", {{0, 0, 1, 0}, {5, 5, 6, 5}}, {"(0 0)(1 0)", "(5 5)(6 5)"}},
      {"a segment that begins where it ends draws nothing", {{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 2, 0}},
       {"(0 0)(1 0)(2 0)"}},
      {"a third end at one point starts a line of its own",
       {{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 1, 1}},
       {"(0 0)(1 0)(2 0)", "(1 0)(1 1)"}},
      {"points on opposite sides of zero are apart", {{-1, 0, 0, 0}, {1, 0, 2, 0}}, {"(-1 0)(0 0)", "(1 0)(2 0)"}},
  };
  for (const Case &c : cases) EXPECT_EQ(joined(c.segments), c.lines) << c.what;
}

// Douglas-Peucker by hand, on (0,0) (1,0.2) (2,0) (3,3) (4,0) (5,0.1) (6,0): the chord along y = 0
// leaves (3,3) farthest, 3 away; the chords (0,0)-(3,3) and (3,3)-(6,0) leave (2,0) and (4,0), each
// 1.41 away; then (0,0)-(2,0) leaves (1,0.2) 0.2 away and (4,0)-(6,0) leaves (5,0.1) 0.1 away.
TEST(PolylineThinning, KeepsThePointsFartherThanTheTolerance) {
  struct Case {
    double tolerance;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {4.0, {0, 0, 6, 0}},
      {2.0, {0, 0, 3, 3, 6, 0}},
      {1.0, {0, 0, 2, 0, 3, 3, 4, 0, 6, 0}},
      {0.15, {0, 0, 1, 0.2, 2, 0, 3, 3, 4, 0, 6, 0}},
      {0.05, {0, 0, 1, 0.2, 2, 0, 3, 3, 4, 0, 5, 0.1, 6, 0}},
  };
  for (const Case &c : cases) {
    std::vector<double> xy = {0, 0, 1, 0.2, 2, 0, 3, 3, 4, 0, 5, 0.1, 6, 0};
    const int n = thin_polyline(xy.data(), 7, c.tolerance);
    EXPECT_EQ(std::vector<double>(xy.begin(), xy.begin() + 2 * n), c.kept) << c.tolerance;
  }
  // A closed ring, thinned with its start as its end: the far points stay.
  std::vector<double> ring = {0, 0, 2, 0.01, 4, 0, 4, 4, 0, 4, 0, 0};
  EXPECT_EQ(thin_polyline(ring.data(), 6, 0.1), 5);
  EXPECT_EQ(std::vector<double>(ring.begin(), ring.begin() + 10), (std::vector<double>{0, 0, 4, 0, 4, 4, 0, 4, 0, 0}));
}
