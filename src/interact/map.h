// The map of the current signs: computed and drawn again after every change.
#pragma once

// Recomputes and redraws the whole map from the reflection table.
void calc_plot_map();
