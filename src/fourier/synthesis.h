// Map synthesis: coefficients, transform, scaled tile, panel geometry, contour levels, drawing.
#pragma once

// Fills Fobs_1 with the Patterson (mode 1) or Fourier (any other mode) coefficients.
void load(int mode);
// Recomputes and redraws the whole map from the reflection table.
void calc_plot_map();
