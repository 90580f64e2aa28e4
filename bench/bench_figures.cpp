// Benchmarks of the figures of merit: their share of a map, and the ranking of a run.
#include <benchmark/benchmark.h>  // for BENCHMARK, benchmark::State, benchmark::DoNotOptimize
#include "core/state.h"           // for grid_x, nof_triplets, perm_extended, MAX_COMBINATIONS
#include "fourier/figures.h"      // for compute_map_figures, sigma2_consistency
#include "interact/map.h"        // for calc_plot_map
#include "permute/ranking.h"      // for rank_combinations

// The figures of the map on the screen: the moments pass over one cell plus the Sigma-2 sums.
// Compare with BM_calc_plot_map, which includes them: the target is at most a tenth of it.
static void BM_map_figures(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) compute_map_figures();
  state.counters["grid_x"] = grid_x;
  state.counters["triplets"] = nof_triplets;
}
BENCHMARK(BM_map_figures)->Unit(benchmark::kMillisecond);

// The Sigma-2 sums alone.
static void BM_sigma2_consistency(benchmark::State &state) {
  calc_plot_map();
  float extension = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sigma2_consistency(nullptr, &extension));
  state.counters["triplets"] = nof_triplets;
}
BENCHMARK(BM_sigma2_consistency)->Unit(benchmark::kMillisecond);

// Ordering 4096 combinations of twelve chosen reflections by given figures (the order and the ties;
// no extension, no file).
static void BM_rank_4096(benchmark::State &state) {
  const int saved = NOF_PERMUTED;
  NOF_PERMUTED = 12;
  for (int i = 0; i < 12; ++i) permuted[i] = i;
  for (int k = 0; k < MAX_COMBINATIONS; ++k) perm_extended[k].figure = static_cast<float>((k * 7919) % 4096) / 4096;
  for (auto _ : state) rank_combinations(MAX_COMBINATIONS);
  NOF_PERMUTED = saved;
}
BENCHMARK(BM_rank_4096)->Unit(benchmark::kMillisecond);
