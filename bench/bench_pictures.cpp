// Benchmarks of the pictures: the peak search, the shaded map against the contoured one, and the page
// as PDF and SVG.
#include <benchmark/benchmark.h>       // for BENCHMARK, benchmark::State
#include "core/state.h"                // for SHADED, nof_peaks, grid_x
#include "fourier/peaks/peaks.h"       // for find_map_peaks
#include "interact/map.h"              // for calc_plot_map
#include "output/pages/cairo_pages.h"  // for PageRecord, record_page, MadeFile, make_pdf_and_svg

// The peaks of the map on the screen: one pass over the cell, the sort and the merging of copies.
static void BM_peak_search(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) find_map_peaks();
  state.counters["grid_x"] = grid_x;
  state.counters["peaks"] = nof_peaks;
}
BENCHMARK(BM_peak_search)->Unit(benchmark::kMillisecond);

// The whole map with the fill under the contours; compare with BM_calc_plot_map, its contoured twin.
static void BM_calc_plot_map_shaded(benchmark::State &state) {
  SHADED = 1;
  for (auto _ : state) calc_plot_map();
  SHADED = 0;
  state.counters["grid_x"] = grid_x;
}
BENCHMARK(BM_calc_plot_map_shaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PDF and the SVG of the page of the map on the screen, as the PS set makes them: the page
// recorded once (contour lines joined and thinned), then drawn into each file by its own thread.
static void BM_pdf_and_svg_page(benchmark::State &state) {
  calc_plot_map();
  MadeFile pdf, svg;
  size_t points = 0;
  for (auto _ : state) {
    PageRecord page;
    record_page(&page);
    points = page.xy.size() / 2;
    make_pdf_and_svg(page, &pdf, &svg);
    if (!pdf.made || !svg.made) {
      state.SkipWithError(("the page could not be made: " + pdf.why + svg.why).c_str());
      break;
    }
  }
  state.counters["pdf_bytes"] = static_cast<double>(pdf.bytes.size());
  state.counters["svg_bytes"] = static_cast<double>(svg.bytes.size());
  state.counters["points"] = static_cast<double>(points);
  state.counters["grid_x"] = grid_x;
}
BENCHMARK(BM_pdf_and_svg_page)->Unit(benchmark::kMillisecond)->UseRealTime();

// Recording the page alone: the walk, the joining and the thinning.
static void BM_page_record(benchmark::State &state) {
  calc_plot_map();
  for (auto _ : state) {
    PageRecord page;
    record_page(&page);
    benchmark::DoNotOptimize(page.xy.data());
  }
}
BENCHMARK(BM_page_record)->Unit(benchmark::kMillisecond);
