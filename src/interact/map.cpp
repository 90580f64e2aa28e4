// The map of the current signs: computed and drawn again after every change.
#include "interact/map.h"
#include "display/map_panel.h"  // for draw_map_panel
#include "fourier/figures.h"    // for compute_map_figures
#include "fourier/peaks/peaks.h"  // for find_map_peaks
#include "fourier/synthesis.h"  // for choose_and_load_map, transform_map, scale_and_tile, ...
#include "interact/screen_figure.h"  // for screen_figure_map

void calc_plot_map() {
  choose_and_load_map();
  transform_map();
  scale_and_tile();
  find_map_peaks();
  compute_map_figures();
  screen_figure_map();
  set_panel_geometry();
  set_contour_levels();
  draw_map_panel();
}
