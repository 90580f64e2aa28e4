// Benchmarks of the pictures: the peak search, the shaded map against the contoured one, and the page
// as PDF and SVG.
#include <benchmark/benchmark.h>       // for BENCHMARK, benchmark::State
#include <cstdio>                      // for FILE, std::tmpfile, std::fclose, std::ftell
#include <string>                      // for std::string
#include "core/state.h"                // for SHADED, nof_peaks, grid_x
#include "fourier/peaks/peaks.h"       // for find_map_peaks
#include "interact/map.h"              // for calc_plot_map
#include "output/pages/cairo_pages.h"  // for PageRecord, record_page, write_pdf_page, write_svg_page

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

// The PDF and the SVG of the page of the map on the screen, as the PS set writes them: the page
// recorded once (contour lines joined and thinned), then drawn into each file.
static void BM_pdf_and_svg_page(benchmark::State &state) {
  calc_plot_map();
  long pdf_bytes = 0, svg_bytes = 0;
  size_t points = 0;
  for (auto _ : state) {
    std::string why;
    PageRecord page;
    record_page(&page);
    points = page.xy.size() / 2;
    FILE *pdf = std::tmpfile(), *svg = std::tmpfile();
    if (!pdf || !svg || !write_pdf_page(pdf, page, &why) || !write_svg_page(svg, page, &why)) {
      state.SkipWithError(("the page could not be written: " + why).c_str());
      break;
    }
    pdf_bytes = std::ftell(pdf);
    svg_bytes = std::ftell(svg);
    std::fclose(pdf);
    std::fclose(svg);
  }
  state.counters["pdf_bytes"] = static_cast<double>(pdf_bytes);
  state.counters["svg_bytes"] = static_cast<double>(svg_bytes);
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
