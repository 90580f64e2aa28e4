// Helpers for the interaction and permutation runs: window pixels of reflections and map points, and
// checks on the program's standard output.
#pragma once
#include <gtest/gtest.h>          // for ADD_FAILURE
#include <algorithm>              // for std::min, std::count
#include <cmath>                  // for lround, sqrt, fabs
#include <cstdio>                 // for snprintf
#include <fstream>                // for std::ifstream
#include <sstream>                // for std::istringstream
#include <string>                 // for std::string
#include <utility>                // for std::pair
#include <vector>                 // for std::vector
#include "core/geometry.h"        // for compute_geometry
#include "core/planegroups.h"     // for fill_group_table, expand_to_p1
#include "core/state.h"           // for refl, nof_refl, WIDTH, transWidth, synthXstart, ...
#include "display/contour.h"      // for tile_to_screen
#include "fourier/grid.h"         // for index_maxima
#include "support/fresh_state.h"  // for fresh_headless_state
#include "support/run.h"          // for data_path, run_tavelin

// The layout of a test screen (1280 x 1024 unless given) for one reflection file, computed in this
// process by the program's own expansion and geometry, so that a script can click where the program draws.
class Layout {
 public:
  // file: a name under tests/data, or a path.
  explicit Layout(const std::string &file, int width = 1280, int height = 1024) {
    fresh_headless_state(width, height);
    fill_group_table();
    std::ifstream in(file.find('/') == std::string::npos ? data_path(file) : file);
    std::string word;
    in >> word >> a_real >> b_real >> gamma_real >> word >> plane_group;
    float h, k, f, sig;
    while (in >> h >> k >> f >> sig) {
      refl[nof_refl] = {h, k, f, sig, 0, 0, 0, 0, 0, 1};
      max_Fo = std::max(max_Fo, f);
      ++nof_refl;
    }
    nof_refl_unique = nof_refl;
    expand_to_p1();
    index_maxima();
    compute_geometry();
    // The map panel's drawing box, as every map places it.
    float synth_width = WIDTH - transWidth - 10;
    float xorth = a_real * COSBH, yorth = a_real * SINBH + b_real;
    float s = std::min(synth_width / xorth, HEIGHT / yorth);
    Xscale = s * xorth;
    Yscale = s * yorth;
    synthXstart = transWidth + 10 + (synth_width - Xscale) / 2;
    synthYstart = (HEIGHT - Yscale) / 2;
    table_.assign(refl, refl + nof_refl + 1);
  }

  const Reflection &record(int r) const { return table_[r]; }
  int unique() const { return nof_refl_unique; }

  // First record with the indices h, k; -1 when there is none.
  int find(int h, int k) const {
    for (int r = 0; r + 1 < static_cast<int>(table_.size()); ++r)
      if (static_cast<int>(table_[r].h) == h && static_cast<int>(table_[r].k) == k) return r;
    return -1;
  }

  // Window pixel of the centre of record r's circle.
  std::pair<int, int> pixel(int r) const {
    return {static_cast<int>(table_[r].x_star * scale_trans + Xtrans),
            static_cast<int>(table_[r].y_star * scale_trans + Ytrans)};
  }
  std::string click(const char *button, int r) const {
    auto p = pixel(r);
    return std::string("click ") + button + " " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
  }

  // Window pixel of the fractional map point (fx, fy) at the given zoom about (yc along a, xc along b).
  std::pair<int, int> map_pixel(double fx, double fy, float zoom = 1, float xc = 0.5f, float yc = 0.5f) const {
    float p = static_cast<float>((fx + 0.5) / 2), q = static_cast<float>((fy + 0.5) / 2);
    float sx, sy;
    Zoom = zoom;
    tile_to_screen((p - yc) * zoom + yc, (q - xc) * zoom + xc, &sx, &sy);
    return {static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))};
  }

  // The click message of record r in the state given, e.g. "(+)".
  std::string click_message(int r, const char *state) const {
    const Reflection &x = table_[r];
    float c2 = COSBH * COSBH;
    float terms = x.y_star * x.y_star / c2 + x.x_star * x.x_star / c2;
    float d = static_cast<float>(1.0 / std::sqrt(static_cast<double>(terms)));
    char buf[128];
    std::snprintf(buf, sizeof buf, "% 4d % 4d, |F|=% 10.2f, d=% 5.1fA made %s.", static_cast<int>(x.h),
                  static_cast<int>(x.k), std::fabs(x.F), d, state);
    return buf;
  }

  float max_amplitude() const { return max_Fo; }

 private:
  std::vector<Reflection> table_;
};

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
