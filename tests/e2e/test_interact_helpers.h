// Helpers for the interaction and permutation runs: window pixels of reflections and map points, and
// checks on the program's standard output.
#pragma once
#include <gtest/gtest.h>          // for ADD_FAILURE
#include <algorithm>              // for std::min, std::max, std::count
#include <cmath>                  // for sin, cos, sqrt, lround, fabs, signbit, M_PI
#include <fstream>                // for std::ifstream
#include <iomanip>                // for std::setw, std::setprecision, std::fixed
#include <map>                    // for std::map
#include <sstream>                // for std::ostringstream
#include <string>                 // for std::string
#include <utility>                // for std::pair
#include <vector>                 // for std::vector
#include "core/signs_file.h"      // for read_signs_file, TrueSign
#include "core/state.h"           // for Reflection, scale_Fs, scale_Fs_original
#include "support/run.h"          // for data_path, run_tavelin

// A view of the map panel: the zoom and its centre in tile coordinates (0 .. 1 across the tile, 0.5 the
// middle), along a and along b; each arrow key moves the centre by 0.05.
struct MapView {
  double zoom = 1, along_a = 0.5, along_b = 0.5;
};

// The layout of the 1280 x 1024 test screen for one reflection file, derived here from the cell and the
// indices alone, so that a script can click where the program should draw and a fault in the program's
// expansion, lattice geometry or map panel makes a click miss or a read-out differ:
// - the lattice panel: the left column is 1280 / 2.8 pixels wide, the lattice origin in its middle at
//   (1280 / 5.6, 1280 / 5.6 + 100); reflection (h, k) sits at h a* + k b* with the textbook reciprocal cell
//   a* = 1 / (a sin gamma), b* = 1 / (b sin gamma), gamma* = 180 - gamma, a* along +x, and the longest vector
//   of the file reaches 1280 / 5.6 pixels from the origin;
// - the map panel: the tile of two by two cells (fractional -0.5 .. 1.5) with b up the screen and a at the
//   angle gamma from b, as large as fits into the panel right of the column (x from 1280 / 2.8 + 10 to 1280,
//   y from 0 to 955, below the header band's four text rows: 15 pixels each from 17 below the top, the
//   lowest one's descenders and 4 pixels to spare) and centred in it.
// Records: block 0 is the file's reflections in order; the groups of the test files (p2, p4g) also get
// one block of copies per further operator of their point group, so find() reaches every copy.
class Layout {
 public:
  using View = MapView;

  // file: a name under tests/data, or a path.
  explicit Layout(const std::string &file) {
    std::ifstream in(file.find('/') == std::string::npos ? data_path(file) : file);
    std::string word;
    int group = 0;
    in >> word >> a_ >> b_ >> gamma_ >> word >> group;
    if (!in || gamma_ < 90) ADD_FAILURE() << file << ": a cell with gamma of 90 degrees or more is needed";
    Reflection r{};
    while (in >> r.h >> r.k >> r.F >> r.sigF) table_.push_back(r);
    unique_ = static_cast<int>(table_.size());
    for (const Reflection &x : table_) max_F_ = std::max(max_F_, std::fabs(static_cast<double>(x.F)));
    for (Reflection &x : table_) x.rel_F = std::fabs(x.F) / max_F_;
    expand(group);

    const double g = gamma_ * M_PI / 180;
    a_star_ = 1 / (a_ * std::sin(g));
    b_star_ = 1 / (b_ * std::sin(g));
    double longest = 0;
    for (const Reflection &x : table_) longest = std::max(longest, length(x.h, x.k));
    scale_ = COLUMN / (2 * longest);
    // Circles: at most half the shortest of the a*, b* and (1, 1) spacings, and never above 30 pixels.
    const double spacing = std::min({a_star_, b_star_, length(1, 1)});
    circle_scale_ = static_cast<float>(std::min(30.0, scale_ * spacing / 2));
    // Tests that read the circle scale from the program's variables after a Layout see this file's.
    scale_Fs = scale_Fs_original = circle_scale_;

    const double width = 1280 - COLUMN - 10, height = 955;
    const double tile_w = 2 * a_ * std::sin(g), tile_h = 2 * b_ - 2 * a_ * std::cos(g);
    pixels_per_a_ = std::min(width / tile_w, height / tile_h);
    corner_x_ = COLUMN + 10 + (width - pixels_per_a_ * tile_w) / 2;
    // The corner at fractional (-0.5, -0.5) is raised by the fall of the a edge.
    corner_y_ = (height - pixels_per_a_ * tile_h) / 2 - pixels_per_a_ * 2 * a_ * std::cos(g);
  }

  const Reflection &record(int r) const { return table_[r]; }
  int unique() const { return unique_; }

  // First record with the indices h, k; -1 when there is none.
  int find(int h, int k) const {
    for (int r = 0; r < static_cast<int>(table_.size()); ++r)
      if (static_cast<int>(table_[r].h) == h && static_cast<int>(table_[r].k) == k) return r;
    return -1;
  }

  // Window pixel of the centre of record r's circle: circles are drawn about whole pixels, the centre
  // cut down to one.
  std::pair<int, int> pixel(int r) const {
    const double g_star = M_PI - gamma_ * M_PI / 180;
    const double x = table_[r].h * a_star_ + table_[r].k * b_star_ * std::cos(g_star);
    const double y = table_[r].k * b_star_ * std::sin(g_star);
    return {static_cast<int>(COLUMN / 2 + x * scale_), static_cast<int>(COLUMN / 2 + 100 + y * scale_)};
  }
  std::string click(const char *button, int r) const {
    auto p = pixel(r);
    return std::string("click ") + button + " " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
  }

  // Radius in pixels of a circle with |F| = max |F|, and the click radius.
  float circle_scale() const { return circle_scale_; }

  // Spacing in Angstrom of record r: 1 / |h a* + k b*|.
  double spacing(int r) const { return 1 / length(table_[r].h, table_[r].k); }

  // The click message of record r in the state given, e.g. "(+)": indices in 4 columns, |F| in 10 with
  // two decimals, d in 5 with one.
  std::string click_message(int r, const char *state) const {
    const Reflection &x = table_[r];
    std::ostringstream s;
    s << std::fixed << std::setw(4) << static_cast<int>(x.h) << ' ' << std::setw(4) << static_cast<int>(x.k)
      << ", |F|=" << std::setprecision(2) << std::setw(10) << std::fabs(x.F) << ", d=" << std::setprecision(1)
      << std::setw(5) << spacing(r) << "A made " << state << '.';
    return s.str();
  }

  // Window pixel nearest the fractional map point (fx, fy) in the view.
  std::pair<int, int> map_pixel(double fx, double fy, View v = View()) const {
    const double ca = 2 * v.along_a - 0.5, cb = 2 * v.along_b - 0.5;  // the centre, fractional
    const double u = ca + (fx - ca) * v.zoom + 0.5, w = cb + (fy - cb) * v.zoom + 0.5;
    const double g = gamma_ * M_PI / 180;
    const double x = corner_x_ + pixels_per_a_ * u * a_ * std::sin(g);
    const double y = corner_y_ + pixels_per_a_ * (u * a_ * std::cos(g) + w * b_);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  }

  // Fractional coordinates under window pixel p in the view: the inverse of map_pixel.
  std::pair<double, double> fractional(std::pair<int, int> p, View v) const {
    const double g = gamma_ * M_PI / 180;
    const double u = (p.first - corner_x_) / (pixels_per_a_ * a_ * std::sin(g));
    const double w = (p.second - corner_y_ - pixels_per_a_ * u * a_ * std::cos(g)) / (pixels_per_a_ * b_);
    const double ca = 2 * v.along_a - 0.5, cb = 2 * v.along_b - 0.5;
    return {ca + (u - 0.5 - ca) / v.zoom, cb + (w - 0.5 - cb) / v.zoom};
  }

  // A read-out message as the user sees it, e.g. "Fractional :  1.2993  0.2006 along u,v": the head, then
  // each coordinate with four decimals after a space for its sign (a minus sign takes the space), then the axes.
  std::string readout(std::pair<int, int> p, View v, const char *axes = "u,v",
                      const char *head = "Fractional :") const {
    const std::pair<double, double> f = fractional(p, v);
    std::ostringstream s;
    s << std::fixed << std::setprecision(4) << head;
    for (double c : {f.first, f.second}) s << (std::signbit(c) ? " " : "  ") << c;
    s << " along " << axes;
    return s.str();
  }

  float max_amplitude() const { return static_cast<float>(max_F_); }

 private:
  static constexpr double COLUMN = 1280 / 2.8;  // width of the left column

  // |h a* + k b*|, from the reciprocal metric.
  double length(double h, double k) const {
    const double g_star = M_PI - gamma_ * M_PI / 180;
    return std::sqrt(h * h * a_star_ * a_star_ + k * k * b_star_ * b_star_ +
                     2 * h * k * a_star_ * b_star_ * std::cos(g_star));
  }

  // Copies of block 0 under the point-group operators (on indices) of p2 (group 2) and p4g (group 12).
  void expand(int group) {
    struct Op {
      int a, b, c, d;  // (h, k) -> (a h + b k, c h + d k)
    };
    std::vector<Op> ops;
    if (group == 2) ops = {{-1, 0, 0, -1}};
    if (group == 12)
      ops = {{-1, 0, 0, -1}, {0, -1, 1, 0}, {0, 1, -1, 0}, {1, 0, 0, -1}, {-1, 0, 0, 1}, {0, 1, 1, 0}, {0, -1, -1, 0}};
    for (const Op &op : ops)
      for (int i = 0; i < unique_; ++i) {
        Reflection x = table_[i];
        const float h = x.h, k = x.k;
        x.h = op.a * h + op.b * k;
        x.k = op.c * h + op.d * k;
        table_.push_back(x);
      }
  }

  double a_ = 0, b_ = 0, gamma_ = 0;  // the cell as read, gamma in degrees
  double a_star_ = 0, b_star_ = 0;    // reciprocal lengths, 1/Angstrom
  double scale_ = 0;                  // lattice pixels per 1/Angstrom
  float circle_scale_ = 0;
  double max_F_ = 0;
  double pixels_per_a_ = 0;           // map pixels per Angstrom
  double corner_x_ = 0, corner_y_ = 0;  // window place of the tile corner at fractional (-0.5, -0.5)
  int unique_ = 0;
  std::vector<Reflection> table_;
};

// True signs of a data set from its signs file (h k s lines, # comments; the program's reader), by indices.
inline std::map<std::pair<int, int>, int> true_signs(const std::string &path) {
  std::vector<TrueSign> lines;
  int line;
  std::string why;
  if (!read_signs_file(path.c_str(), &lines, &line, &why)) ADD_FAILURE() << path << ", line " << line << ": " << why;
  std::map<std::pair<int, int>, int> signs;
  for (const TrueSign &s : lines) signs[{s.h, s.k}] = s.sign;
  return signs;
}

inline int count_lines(const std::vector<std::string> &lines, const std::string &s) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), s));
}

// Index of the first line equal to s at or after from; -1 when there is none.
inline int find_line(const std::vector<std::string> &lines, const std::string &s, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == s) return i;
  return -1;
}

// The lines from index from on, up to (not including) the first line equal to end (or the end).
inline std::vector<std::string> lines_between(const std::vector<std::string> &lines, int from,
                                              const std::string &end = "") {
  std::vector<std::string> out;
  for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); ++i) {
    if (!end.empty() && lines[i] == end) break;
    out.push_back(lines[i]);
  }
  return out;
}

// Runs the program headless on a file of tests/data with an input script; the used-up script ends it with ESC.
inline RunResult run_scripted(const char *data, const std::string &script) {
  RunOptions o;
  o.args = {data_path(data)};
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  return r;
}

// The lines after the last start-up line (the first Patterson message of the first map).
inline std::vector<std::string> after_startup(const RunResult &r) {
  int first = find_line(r.lines, "Patterson shown. Contours every 4% of origin peak.");
  if (first < 0) ADD_FAILURE() << "no first map in:\n" << r.out;
  return lines_between(r.lines, first + 1);
}

inline const char *const PATTERSON = "Patterson shown. Contours every 4% of origin peak.";

// Compares output lines one by one, so that a failure names the first line that differs.
inline void expect_lines(const std::vector<std::string> &got, const std::vector<std::string> &expected) {
  size_t n = std::min(got.size(), expected.size());
  for (size_t i = 0; i < n; ++i) {
    if (got[i] != expected[i]) {
      ADD_FAILURE() << "line " << i << ": got \"" << got[i] << "\", expected \"" << expected[i] << "\"";
      return;
    }
  }
  EXPECT_EQ(got.size(), expected.size()) << "first extra line: \""
                                         << (got.size() > n ? got[n] : expected.size() > n ? expected[n] : "")
                                         << "\"";
}
