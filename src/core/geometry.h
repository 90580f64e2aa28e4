// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#pragma once

inline constexpr double pi = 3.141592653589793;

void compute_geometry();

// Screen point (window pixels) of the reciprocal-lattice point (u, v) in 1/Angstrom, in single precision:
// the one mapping used by the panel, its hit test and the page.
void lattice_to_screen(float u, float v, float *sx, float *sy);
