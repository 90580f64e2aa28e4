// Map synthesis: coefficients, transform, scaled tile, panel geometry and contour levels.
#pragma once

// Fills Fobs_1 with the Patterson (mode 1) or Fourier (any other mode) coefficients.
void load(int mode);

// The computing steps of calc_plot_map, in the order it runs them (exposed so that each can be timed).
// Fourier map when any reflection has a sign, else the Patterson message and Patterson coefficients.
void choose_and_load_map();
// One in-place complex-to-real transform of Fobs_1.
void transform_map();
// Scales the map to a maximum of 999 and tiles two by two cells into Synth (or the superposition function).
void scale_and_tile();
// Map panel size, cell extent and drawing box.
void set_panel_geometry();
// Contour levels of the current map kind.
void set_contour_levels();
