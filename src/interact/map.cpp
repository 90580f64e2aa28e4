// The map of the current signs: computed and drawn again after every change.
#include "interact/map.h"
#include "core/state.h"         // for map_shown, known_phases
#include "display/map_panel.h"  // for draw_map_panel
#include "fourier/figures.h"    // for compute_map_figures
#include "fourier/peaks/peaks.h"  // for find_map_peaks
#include "fourier/synthesis.h"  // for choose_and_load_map, transform_map, scale_and_tile, ...
#include "interact/screen_figure.h"  // for screen_figure_map

// The steps of one map, of the kind map_shown names.
static void compute_and_draw() {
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

void calc_plot_map() {
  map_shown = known_phases() ? MAP_FOURIER : MAP_PATTERSON;
  compute_and_draw();
}

void calc_plot_superposition(MapKind kind) {
  map_shown = kind;
  compute_and_draw();
}
