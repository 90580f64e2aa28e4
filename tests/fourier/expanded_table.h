// A hand-made reflection table, expanded to the whole plane as start-up expands it.
#pragma once
#include <cmath>               // for M_PI
#include <vector>              // for std::vector
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1
#include "core/state.h"        // for init_state, refl, plane_group, a_real, b_real, gamma_real

// Fills and expands a table of reflections (h, k, |F|) in the given plane group, cell 10 x 10, 90 degrees.
inline void expanded_table(int pg, const std::vector<std::vector<int>> &rows) {
  init_state();
  fill_group_table();
  plane_group = pg;
  a_real = b_real = 10;
  gamma_real = static_cast<float>(M_PI / 2);
  nof_refl_unique = nof_refl = static_cast<int>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    refl[i] = {static_cast<float>(rows[i][0]), static_cast<float>(rows[i][1]), static_cast<float>(rows[i][2]), 1, 0, 0,
               0, 0, 0, 1};
  expand_to_p1();
}
