// Grid (placeholder until the real implementation lands).
#include "fourier/grid.h"
void index_maxima() {}
int get_grid(double) { return 64; }
void plan_fft() {}
void change_grid(int) {}
