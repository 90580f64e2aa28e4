// The map of the current signs: computed and drawn again after every change.
#pragma once
#include "core/state.h"  // for MapKind

// Recomputes and redraws the whole map from the reflection table: a Fourier map when any reflection has
// a sign, else the Patterson map.
void calc_plot_map();
// Computes and draws the Sum or Minimum (kind MAP_SUM or MAP_MINIMUM) superposition of the Patterson
// map about the vector SUPERPOS_X, SUPERPOS_Y, while no reflection has a sign.
void calc_plot_superposition(MapKind kind);
