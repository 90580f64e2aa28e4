// The program's own layout of a screen of any size for one reflection file, worked out in this process
// by the program's start-up steps, so that a test can click where the program draws at that size.
#pragma once
#include <algorithm>              // for std::max
#include <fstream>                // for std::ifstream
#include <string>                 // for std::string
#include <utility>                // for std::pair
#include <vector>                 // for std::vector
#include "core/geometry.h"        // for compute_geometry
#include "core/planegroups.h"     // for fill_group_table, expand_to_p1
#include "core/state.h"           // for refl, nof_refl, scale_trans, Xtrans, Ytrans, the map box
#include "fourier/grid.h"         // for index_maxima
#include "support/fresh_state.h"  // for fresh_headless_state

class ScreenLayout {
 public:
  ScreenLayout(const std::string &path, int width, int height) {
    fresh_headless_state(width, height);
    fill_group_table();
    std::ifstream in(path);
    std::string word;
    in >> word >> a_real >> b_real >> gamma_degrees >> word >> plane_group;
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
    // The map panel's drawing box below the header band, as every map places it.
    const float synth_width = WIDTH - transWidth - 10;
    const float xorth = a_real * COSBH, yorth = a_real * SINBH + b_real;
    const float s = std::min(synth_width / xorth, header_bottom / yorth);
    Xscale = s * xorth;
    Yscale = s * yorth;
    synthXstart = transWidth + 10 + (synth_width - Xscale) / 2;
    synthYstart = (header_bottom - Yscale) / 2;
    table_.assign(refl, refl + nof_refl + 1);
  }

  const Reflection &record(int r) const { return table_[r]; }
  int records() const { return static_cast<int>(table_.size()) - 1; }
  int unique() const { return nof_refl_unique; }
  int find(int h, int k) const {
    for (int r = 0; r < records(); ++r)
      if (static_cast<int>(table_[r].h) == h && static_cast<int>(table_[r].k) == k) return r;
    return -1;
  }
  // Window pixel of the centre of record r's circle.
  std::pair<int, int> pixel(int r) const {
    return {static_cast<int>(table_[r].x_star * scale_trans + Xtrans),
            static_cast<int>(table_[r].y_star * scale_trans + Ytrans)};
  }
  std::string click(const char *button, int r) const {
    const std::pair<int, int> p = pixel(r);
    return std::string("click ") + button + " " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
  }

 private:
  std::vector<Reflection> table_;
};
