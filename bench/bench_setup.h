// Benchmark set-up: the program state of start-up for one data set, with its true signs.
#pragma once
#include <string>  // for std::string

// What the benchmark program's own arguments ask for.
struct BenchInput {
  std::string reflections;  // the reflection file
  std::string signs;        // the signs file ("h k s" lines), empty for none
  int levels = 8;           // contour levels of a signed map (3..40)
  float detail = 6.0f;      // grid sampling factor (DETAIL)
};

// The data set of this run, filled by main before any benchmark runs.
extern BenchInput bench_input;

// Start-up as the program does it, on a headless 1280 x 1024 framebuffer (or, with in_window, in a
// window on the display that DISPLAY names): window, reflection file, plane group, expansion, grid and
// plan, geometry, lattice panel; then F(000) and the true signs from the signs file, and one map.
void setup_bench_state(const BenchInput &input, bool in_window = false);

// Counts of what the current tile draws: segments and dotted cells over all levels.
struct WalkCounts {
  long segments = 0;
  long dotted = 0;
};
WalkCounts count_walk();
