// The FFT grid, the map arrays and the transform plan with FFTW's wisdom file.
#pragma once

// Fewest grid points along an axis.
constexpr int MIN_GRID = 64;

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
// One step (+1 finer, -1 coarser) to the next grid: DETAIL moves by 1 as often as it takes to change
// the grid, then the map arrays and the plan are made anew (the caller redraws the map). When no such
// grid exists within 1024 points and DETAIL 4, the step is refused with a message and changes
// nothing; false then.
bool change_grid(int step);
