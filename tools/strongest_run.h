// The ranked run of the strongest reflections of a data file, as the tools that look at the ranking make it.
#pragma once
#include <algorithm>           // for std::stable_sort, std::min
#include <vector>              // for std::vector
#include "core/geometry.h"     // for compute_geometry
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1
#include "core/reader.h"       // for read_reflection_file
#include "core/state.h"        // for init_state, refl, permuted, NOF_PERMUTED
#include "fourier/figures.h"   // for normalise_amplitudes
#include "fourier/grid.h"      // for index_maxima
#include "permute/ranking.h"   // for rank_run

// Start-up's reading of the data (without a window or a plan), then the run of its `chosen` strongest
// reflections (by |F|, at most all of them) ranked as a run ranks them: permuted holds them, strongest first.
inline void rank_strongest(const char *path, int chosen) {
  init_state();
  fill_group_table();
  read_reflection_file(path, false);
  expand_to_p1();
  index_maxima();
  compute_geometry();
  normalise_amplitudes();
  std::vector<int> order;
  for (int u = 0; u < nof_refl_unique; ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return refl[a].F > refl[b].F; });
  NOF_PERMUTED = std::min(chosen, nof_refl_unique);
  for (int i = 0; i < NOF_PERMUTED; ++i) permuted[i] = order[i];
  rank_run(1 << NOF_PERMUTED);
}
