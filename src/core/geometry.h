// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#pragma once

void compute_geometry();
// Scales of the lattice panel for the current layout: pixels per 1/Angstrom, circle size and click
// radius. On the reference screen the longest vector reaches half the left column; on any other the
// lattice is as large as lets every circle (at its start size) and the axis labels lie inside the panel.
// A size the user gave the circles is kept in proportion.
void fit_lattice();
