// Benchmark set-up: start-up on a headless framebuffer, then F(000) and the true signs of the data set.
#include "bench_setup.h"
#include <cmath>    // for trunc
#include <cstdio>   // for fprintf, sscanf, fflush
#include <cstdlib>  // for exit
#include <fstream>  // for std::ifstream
#include <unistd.h> // for close
#include "core/geometry.h"     // for compute_geometry
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1
#include "core/files.h"       // for open_regular
#include "core/reader.h"      // for read_reflection_file
#include "core/state.h"        // for init_state, refl, nof_refl, nof_refl_unique, DETAIL, ...
#include "display/contour.h"   // for walk_contours, ContourSink
#include "display/gl/gl.h"     // for gl_init_headless, gl_start
#include "display/lattice.h"   // for draw_lattice_panel
#include "display/screen.h"    // for open_window
#include "fourier/figures.h"   // for normalise_amplitudes
#include "fourier/grid.h"      // for index_maxima, plan_fft, wait_for_plan
#include "interact/map.h"      // for calc_plot_map
#include "fourier/tensor.h"    // for free_f3tensor
#include "interact/signs.h"    // for assign_sign

BenchInput bench_input;

[[noreturn]] static void bench_fatal(const std::string &message) {
  std::fflush(stdout);
  std::fprintf(stderr, "tavelin_bench: %s\n", message.c_str());
  std::exit(1);
}

// Index of the reflection (h, k) as read, or -1.
static int find_unique(int h, int k) {
  for (int i = 0; i < nof_refl_unique; i++)
    if ((int)std::trunc(refl[i].h) == h && (int)std::trunc(refl[i].k) == k) return i;
  return -1;
}

// F(000) from a "# F000 value" comment and the sign of every listed reflection.
static void apply_signs(const std::string &name) {
  std::ifstream file(name);
  if (!file) bench_fatal("cannot open the signs file " + name);
  std::string text;
  int line_number = 0;
  while (std::getline(file, text)) {
    line_number++;
    const std::string where = name + " line " + std::to_string(line_number);
    float f000;
    if (std::sscanf(text.c_str(), " # F000 %f", &f000) == 1) {
      refl[nof_refl].F = f000;
      continue;
    }
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    int h, k, s;
    char rest;
    if (std::sscanf(text.c_str(), "%d %d %d %c", &h, &k, &s, &rest) != 3 || (s != 1 && s != -1))
      bench_fatal(where + ": expected \"h k s\" with s = 1 or -1");
    const int i = find_unique(h, k);
    if (i < 0) bench_fatal(where + ": reflection " + std::to_string(h) + " " + std::to_string(k) +
                           " is not in the reflection file");
    assign_sign(i, s);
  }
}

void setup_bench_state(const BenchInput &input, bool in_window) {
  if (input.levels < 3 || input.levels > MAX_CONTOURS) bench_fatal("the contour count must lie in 3..40");
  if (!(input.detail >= 4.0f)) bench_fatal("the sampling factor must be at least 4");
  // A second set-up (the permutation benchmarks run on their own data set) releases the first's maps.
  if (Synth) {
    free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
    free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
  }
  init_state();
  const int probe = open_regular(input.reflections.c_str());
  if (probe < 0) bench_fatal("cannot open the reflection file " + input.reflections);
  close(probe);
  fill_group_table();
  if (in_window)
    gl_start();  // the window face, as TAVELIN_HEADLESS is not set
  else
    gl_init_headless(1280, 1024);
  open_window();
  Default_nof_contours = input.levels - 1;
  DETAIL = input.detail;
  read_reflection_file(input.reflections.c_str(), false);
  expand_to_p1();
  index_maxima();
  plan_fft();
  wait_for_plan();  // the figures are the measured plan's
  compute_geometry();
  normalise_amplitudes();
  draw_lattice_panel();
  if (!input.signs.empty()) apply_signs(input.signs);
  calc_plot_map();
}

namespace {
struct CountingSink : ContourSink {
  WalkCounts counts;
  void level(int) override {}
  void segment(float, float, float, float) override { counts.segments++; }
  void points(const float *, int) override { counts.dotted++; }
};
}  // namespace

WalkCounts count_walk() {
  CountingSink sink;
  walk_contours(sink);
  return sink.counts;
}
