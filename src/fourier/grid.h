// The FFT grid, the map arrays and the transform plan with FFTW's wisdom file.
#pragma once

// Largest indices of the expanded table (start-up only).
void index_maxima();
// Grid size for x grid points, from the allowed sizes; ends the program when x is out of range.
int get_grid(double x);
// Chooses the grid, allocates Fobs_1 and Synth, and plans the transform with the wisdom file.
void plan_fft();
// One step of DETAIL (+1 or -1): a new grid, map arrays and plan (the caller redraws the map).
void change_grid(int step);
