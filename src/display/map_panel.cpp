// The map panel: the map's box cleared and contoured, then the header band above it.
#include "display/map_panel.h"
#include <ctime>              // for time
#include "core/state.h"       // for WIDTH, synthWidth, synthHeight, tloc, too_small
#include "display/contour.h"  // for contour
#include "display/gl/gl.h"    // for color, sboxfi, COLOUR_BACKGROUND
#include "display/header.h"   // for draw_header
#include "display/peaks/peak_marks.h"  // for mark_peaks
#include "display/shading/shading.h"   // for shade_map

void draw_map_panel() {
  time(&tloc);
  if (too_small) return;
  color(COLOUR_BACKGROUND);
  sboxfi(static_cast<long>(WIDTH - synthWidth), 0, WIDTH, static_cast<long>(synthHeight));
  shade_map();
  contour();
  mark_peaks();
  draw_header();
}
