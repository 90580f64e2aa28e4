// Lattice (placeholder until the real implementation lands).
#include "display/lattice.h"
int circle_color(int) { return 173; }
void draw_axes() {}
void draw_circles() {}
void draw_symmetry_set(int, int, CircleColours) {}
void clear_lattice_panel() {}
void grow_circles() {}
void shrink_circles() {}
void draw_lattice_panel() {}
