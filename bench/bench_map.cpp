// Benchmarks of the map path: calc_plot_map as a whole and each of its steps on the set-up state.
#include <benchmark/benchmark.h>  // for BENCHMARK, benchmark::State
#include "bench_setup.h"          // for count_walk
#include "core/state.h"           // for contours, nof_contours, grid_x, MAX_CONTOURS
#include "display/contour.h"      // for contour
#include "display/map_panel.h"     // for draw_map_panel
#include "fourier/synthesis.h"    // for the steps of the map
#include "interact/map.h"         // for calc_plot_map

// What the map of the set-up state draws, as counters of a benchmark.
static void count_drawing(benchmark::State &state) {
  const WalkCounts counts = count_walk();
  state.counters["segments"] = (double)counts.segments;
  state.counters["dotted_cells"] = (double)counts.dotted;
  state.counters["levels"] = nof_contours;
  state.counters["grid_x"] = grid_x;
}

static void BM_calc_plot_map(benchmark::State &state) {
  for (auto _ : state) calc_plot_map();
  count_drawing(state);
}
BENCHMARK(BM_calc_plot_map)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_phase1_coefficients(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) choose_and_load_map();
}
BENCHMARK(BM_phase1_coefficients)->Unit(benchmark::kMillisecond);

static void BM_phase2_transform(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) {
    // The transform destroys its input.
    state.PauseTiming();
    choose_and_load_map();
    state.ResumeTiming();
    transform_map();
  }
}
BENCHMARK(BM_phase2_transform)->Unit(benchmark::kMillisecond);

static void BM_phase3_scale_and_tile(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) scale_and_tile();
}
BENCHMARK(BM_phase3_scale_and_tile)->Unit(benchmark::kMillisecond);

static void BM_phase4_geometry_and_levels(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) {
    set_panel_geometry();
    set_contour_levels();
  }
}
BENCHMARK(BM_phase4_geometry_and_levels)->Unit(benchmark::kMillisecond);

// The cell walk alone, reporting to a sink that only counts.
static void BM_phase5_contour_walk(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) benchmark::DoNotOptimize(count_walk());
  count_drawing(state);
}
BENCHMARK(BM_phase5_contour_walk)->Unit(benchmark::kMillisecond);

// Frame, labels, walk and lines into the headless framebuffer.
static void BM_phase6_contour_drawn(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) contour();
}
BENCHMARK(BM_phase6_contour_drawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole map panel: clearing, label, time and the contoured map.
static void BM_phase6_draw_map_panel(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) draw_map_panel();
}
BENCHMARK(BM_phase6_draw_map_panel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk with the levels filled up to 40 by levels above the map maximum (999), which cross
// nothing: its cost should match the plain walk's.
static void BM_contour_walk_padded_to_40_levels(benchmark::State &state) {
  calc_plot_map();
  for (int k = nof_contours; k < MAX_CONTOURS; k++) contours[k] = 1000.0f + k;
  nof_contours = MAX_CONTOURS;
  for (auto _ : state) benchmark::DoNotOptimize(count_walk());
  count_drawing(state);
  calc_plot_map();
}
BENCHMARK(BM_contour_walk_padded_to_40_levels)->Unit(benchmark::kMillisecond);
