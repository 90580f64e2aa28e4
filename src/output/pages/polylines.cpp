// Line segments joined into polylines where they share an end, and polylines thinned to the points
// that a drawing needs.
//
// The joiner puts every segment end into an open-addressing hash table keyed by the bits of its
// point; the next end that lands on a point becomes the first one's partner, and the pair leaves the
// table. A fine map gives a level hundreds of thousands of segments, but in the order of the contour
// walk an end finds its partner within a row of cells, so the table stays small enough for the cache
// (a table of every end was slower by the cache misses of its probes). The chains are then walked
// from every end without a partner (open polylines), and what is left is closed loops.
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

// Every bit of both coordinates stirred into the low bits (the finaliser of MurmurHash3): the points of
// a row of cells share their y, and those of a column their x.
size_t hash_of(uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ull;
  key ^= key >> 33;
  return static_cast<size_t>(key);
}

constexpr int EMPTY = -1;  // the end of a slot that holds none

}  // namespace

void PolylineJoiner::add(float x1, float y1, float x2, float y2) {
  if (x1 == x2 && y1 == y2) return;
  ends_.push_back(x1);
  ends_.push_back(y1);
  ends_.push_back(x2);
  ends_.push_back(y2);
}

// The table holds the ends still waiting for a partner: linear probing, an entry taken out when its
// partner comes (the entries after it shifted back, so that no probe sequence breaks), the table
// doubled when half full.
void PolylineJoiner::pair_ends(int nends) {
  size_t capacity = 1024, used = 0;
  open_.assign(capacity, Open{0, EMPTY});
  auto home = [&](uint64_t key) { return hash_of(key) & (capacity - 1); };
  auto place = [&](const Open &entry) {
    size_t at = home(entry.key);
    while (open_[at].end != EMPTY) at = (at + 1) & (capacity - 1);
    open_[at] = entry;
  };
  partner_.assign(nends, -1);
  for (int e = 0; e < nends; ++e) {
    const uint64_t key = key_of(ends_[2 * e], ends_[2 * e + 1]);
    size_t at = home(key);
    while (open_[at].end != EMPTY && open_[at].key != key) at = (at + 1) & (capacity - 1);
    if (open_[at].end == EMPTY) {
      open_[at] = {key, e};
      if (++used * 2 > capacity) {
        std::vector<Open> old;
        old.swap(open_);
        capacity *= 2;
        open_.assign(capacity, Open{0, EMPTY});
        for (const Open &entry : old)
          if (entry.end != EMPTY) place(entry);
      }
      continue;
    }
    partner_[e] = open_[at].end;
    partner_[open_[at].end] = e;
    --used;
    // Out of the table: each later entry of the run that may sit at the gap moves into it.
    size_t gap = at;
    for (size_t next = (gap + 1) & (capacity - 1); open_[next].end != EMPTY; next = (next + 1) & (capacity - 1)) {
      const size_t h = home(open_[next].key);
      // The entry stays when its home lies cyclically after the gap and up to where it is.
      const bool stays = gap <= next ? (h > gap && h <= next) : (h > gap || h <= next);
      if (stays) continue;
      open_[gap] = open_[next];
      gap = next;
    }
    open_[gap].end = EMPTY;
  }
}

void PolylineJoiner::join(std::vector<float> *points, std::vector<Polyline> *lines) {
  points->clear();
  lines->clear();
  const int segments = static_cast<int>(ends_.size() / 4), nends = 2 * segments;
  pair_ends(nends);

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
