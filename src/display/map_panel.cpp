// The map panel: cleared, labelled with the time of the map, and contoured.
#include "display/map_panel.h"
#include <cstdio>             // for snprintf
#include <cstring>            // for strcspn
#include <ctime>              // for time, localtime, asctime
#include "core/state.h"       // for WIDTH, HEIGHT, text_scale, synthWidth, synthHeight, tloc, map_shown
#include "display/contour.h"  // for contour
#include "display/figures_line.h"  // for draw_figures_line
#include "display/gl/gl.h"    // for color, sboxfi, cmov2, charstr, COLOUR_*
#include "display/peaks/peak_marks.h"  // for mark_peaks
#include "display/shading/shading.h"   // for shade_map
#include "display/status.h"   // for draw_status_line

void draw_map_panel() {
  const int s = text_scale;
  map_shown = SUM_SUPER ? MAP_SUM : MIN_SUPER ? MAP_MINIMUM : known_phases() ? MAP_FOURIER : MAP_PATTERSON;
  color(COLOUR_BACKGROUND);
  sboxfi(static_cast<long>(WIDTH - synthWidth), 0, WIDTH, static_cast<long>(synthHeight));
  shade_map();
  color(COLOUR_LABEL);
  cmov2(WIDTH - 133 * s, HEIGHT - 17 * s);
  charstr("Tavelin's map.");
  color(COLOUR_LABEL);
  cmov2(WIDTH - 223 * s, HEIGHT - 32 * s);
  time(&tloc);
  // asctime ends in a newline, which is no character to draw.
  const char *stamp = asctime(localtime(&tloc));
  char date[32];
  std::snprintf(date, sizeof date, "%.*s", static_cast<int>(std::strcspn(stamp, "\n")), stamp);
  charstr(date);
  draw_figures_line();
  contour();
  mark_peaks();
  draw_status_line();
}
