// The FFT grid, the map arrays and the transform plan with FFTW's wisdom file.
#pragma once

// Largest indices of the expanded table (start-up only).
void index_maxima();
// Grid size for x grid points, from the allowed sizes; ends the program when x is out of range.
int get_grid(double x);
// Chooses the grid, allocates Fobs_1 and Synth, and plans the transform with the wisdom file.
// Without wisdom for the grid, pinv is an estimated plan until the measured one, learnt in the
// background, takes its place (see plan_being_learnt).
void plan_fft();
// Takes the measured plan (and saves the wisdom) if it has been learnt since; true while it is
// still being learnt. Cheap: called at every pass of the event loop.
bool plan_being_learnt();
// Waits until the measured plan is in place.
void wait_for_plan();
// One step of DETAIL (+1 or -1): a new grid, map arrays and plan (the caller redraws the map). A step
// past grid 1024 or below DETAIL 4 is refused with a message and changes nothing; false then.
bool change_grid(int step);
