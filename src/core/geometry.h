// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#pragma once

void compute_geometry();
