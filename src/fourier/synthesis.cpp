// Synthesis (placeholder until the real implementation lands).
#include "fourier/synthesis.h"
void load(int) {}
void calc_plot_map() {}
