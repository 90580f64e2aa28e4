// Line segments joined into polylines where they share an end, and polylines thinned to the points
// that a drawing needs.
//
// The joiner puts every segment end into an open-addressing hash table keyed by the bits of its
// point; the second end that lands on a point becomes the first one's partner. A fine map gives a
// level a hundred thousand segments, so this is one pass of table probes rather than a sort. The
// chains are then walked from every end without a partner (open polylines), and what is left is
// closed loops.
#include "output/pages/polylines.h"
#include <cmath>    // for std::sqrt, std::fabs
#include <cstdint>  // for uint32_t, uint64_t
#include <cstring>  // for std::memcpy
#include <utility>  // for std::pair

namespace {

uint32_t bits_of(float v) {
  v += 0.0f;  // -0 and +0 are one point
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

uint64_t key_of(float x, float y) { return static_cast<uint64_t>(bits_of(x)) << 32 | bits_of(y); }

size_t hash_of(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 20); }

constexpr int EMPTY = -1, MET = -2;  // slot_end_ of a slot that holds no end, and of one where two ends met

}  // namespace

void PolylineJoiner::add(float x1, float y1, float x2, float y2) {
  if (x1 == x2 && y1 == y2) return;
  ends_.insert(ends_.end(), {x1, y1, x2, y2});
}

void PolylineJoiner::join(std::vector<float> *points, std::vector<Polyline> *lines) {
  points->clear();
  lines->clear();
  const int segments = static_cast<int>(ends_.size() / 4), nends = 2 * segments;
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(nends)) capacity *= 2;
  keys_.resize(capacity);
  slot_end_.assign(capacity, EMPTY);
  partner_.assign(nends, -1);
  for (int e = 0; e < nends; ++e) {
    const uint64_t key = key_of(ends_[2 * e], ends_[2 * e + 1]);
    for (size_t at = hash_of(key) & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
      if (slot_end_[at] == EMPTY) {
        keys_[at] = key;
        slot_end_[at] = e;
        break;
      }
      if (keys_[at] != key) continue;
      // A third end at one point starts a polyline of its own.
      if (slot_end_[at] != MET) {
        partner_[e] = slot_end_[at];
        partner_[slot_end_[at]] = e;
        slot_end_[at] = MET;
      }
      break;
    }
  }

  used_.assign(segments, 0);
  // From end e of an unused segment, along the chain: each segment's far end, then on through its partner.
  auto walk = [&](int e, bool closed) {
    Polyline line = {static_cast<int>(points->size() / 2), 0, closed};
    points->push_back(ends_[2 * e]);
    points->push_back(ends_[2 * e + 1]);
    ++line.count;
    for (;;) {
      used_[e / 2] = 1;
      const int far = e ^ 1;
      const int next = partner_[far];
      if (next < 0 || used_[next / 2]) {
        if (!closed) {
          points->push_back(ends_[2 * far]);
          points->push_back(ends_[2 * far + 1]);
          ++line.count;
        }
        break;
      }
      points->push_back(ends_[2 * far]);
      points->push_back(ends_[2 * far + 1]);
      ++line.count;
      e = next;
    }
    lines->push_back(line);
  };
  for (int e = 0; e < nends; ++e)
    if (partner_[e] < 0 && !used_[e / 2]) walk(e, false);
  for (int s = 0; s < segments; ++s)
    if (!used_[s]) walk(2 * s, true);
  ends_.clear();
}

int thin_polyline(double *xy, int n, double tolerance) {
  if (n <= 2) return n;
  // Douglas-Peucker without recursion: spans to look at on a stack, the kept points marked.
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<int, int>> spans = {{0, n - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    const double ax = xy[2 * a], ay = xy[2 * a + 1], dx = xy[2 * b] - ax, dy = xy[2 * b + 1] - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    double worst = tolerance;
    int at = -1;
    for (int i = a + 1; i < b; ++i) {
      const double px = xy[2 * i] - ax, py = xy[2 * i + 1] - ay;
      // Distance from the line through a and b, or from a itself when b is the same point.
      const double d = length > 0 ? std::fabs(px * dy - py * dx) / length : std::sqrt(px * px + py * py);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (at < 0) continue;
    keep[at] = 1;
    if (at - a > 1) spans.push_back({a, at});
    if (b - at > 1) spans.push_back({at, b});
  }
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (keep[i]) {
      xy[2 * kept] = xy[2 * i];
      xy[2 * kept + 1] = xy[2 * i + 1];
      ++kept;
    }
  return kept;
}
