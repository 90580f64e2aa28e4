// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#pragma once

inline constexpr double pi = 3.141592653589793;

void compute_geometry();
// Scales of the lattice panel for the current layout: pixels per 1/Angstrom, circle size and click
// radius. On the reference screen the longest vector reaches half the left column; on any other the
// lattice is as large as lets every circle (at its start size) and the axis labels lie inside the panel.
// A size the user gave the circles is kept in proportion.
void fit_lattice();

// Screen point (window pixels) of the reciprocal-lattice point (u, v) in 1/Angstrom, in single precision:
// the one mapping used by the panel, its hit test and the page.
void lattice_to_screen(float u, float v, float *sx, float *sy);
