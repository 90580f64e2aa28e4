// Line segments joined into polylines where they share an end, and polylines thinned to the points
// that a drawing needs.
#pragma once
#include <vector>  // for std::vector

// One joined polyline: points [first, first + count) of the point list, x and y in turn.
struct Polyline {
  int first, count;
  bool closed;  // it ends where it began (the last point is not repeated)
};

// Gathers segments, then joins those that meet end to end (at exactly the same point, as the contour
// walk gives the crossing point of an edge to both cells that share it). A segment that begins where
// it ends is left out: it draws nothing.
class PolylineJoiner {
 public:
  void add(float x1, float y1, float x2, float y2);
  bool empty() const { return ends_.empty(); }
  // Joins the segments gathered so far into points (x, y pairs) and lines, and forgets them.
  void join(std::vector<float> *points, std::vector<Polyline> *lines);

 private:
  std::vector<float> ends_;     // four floats per segment
  std::vector<int> partner_;    // per segment end (2 s, 2 s + 1): the end it meets, or -1
  std::vector<unsigned long long> keys_;  // the hash table of ends: the bits of each slot's point
  std::vector<int> slot_end_;   // the end held by each slot; -1 for none, -2 once two ends have met there
  std::vector<char> used_;      // per segment: taken into a polyline
};

// Douglas-Peucker: keeps of the n points (x, y pairs) the first, the last and every one that lies more
// than tolerance from the line through the points kept on either side; moves them to the front and
// returns how many there are.
int thin_polyline(double *xy, int n, double tolerance);
