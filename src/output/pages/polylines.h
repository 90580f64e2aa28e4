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
// walk gives the crossing point of an edge to both cells that share it), two ends at a time in the
// order they come. A segment that begins where it ends is left out: it draws nothing.
class PolylineJoiner {
 public:
  void add(float x1, float y1, float x2, float y2);
  bool empty() const { return ends_.empty(); }
  // Joins the segments gathered so far into points (x, y pairs) and lines, and forgets them.
  void join(std::vector<float> *points, std::vector<Polyline> *lines);

 private:
  std::vector<float> ends_;     // four floats per segment
  std::vector<int> partner_;    // per segment end (2 s, 2 s + 1): the end it meets, or -1
  // The hash table of the ends that wait for a partner.
  struct Open {
    unsigned long long key;     // the bits of the end's point
    int end;                    // the end, or -1 for an empty slot
  };
  std::vector<Open> open_;
  void pair_ends(int nends);
  std::vector<char> used_;      // per segment: taken into a polyline
};

// Douglas-Peucker: keeps of the n points (x, y pairs) the first, the last and every one that lies more
// than tolerance from the line through the points kept on either side; moves them to the front and
// returns how many there are.
int thin_polyline(double *xy, int n, double tolerance);
