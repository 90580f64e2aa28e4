// The map panel: cleared, labelled with the time of the map, and contoured.
#include "display/map_panel.h"
#include <cstdio>             // for snprintf
#include <cstring>            // for strcspn
#include <ctime>              // for time, localtime, asctime
#include "core/state.h"       // for WIDTH, HEIGHT, synthWidth, synthHeight, tloc
#include "display/contour.h"  // for contour
#include "display/figures_line.h"  // for draw_figures_line
#include "display/gl/gl.h"    // for color, sboxfi, cmov2, charstr, COLOUR_*

void draw_map_panel() {
  color(COLOUR_BACKGROUND);
  sboxfi(static_cast<long>(WIDTH - synthWidth), 0, WIDTH, static_cast<long>(synthHeight));
  color(COLOUR_LABEL);
  cmov2(WIDTH - 133, HEIGHT - 17);
  charstr("Tavelin's map.");
  color(COLOUR_LABEL);
  cmov2(WIDTH - 223, HEIGHT - 32);
  time(&tloc);
  // asctime ends in a newline, which is no character to draw.
  const char *stamp = asctime(localtime(&tloc));
  char date[32];
  std::snprintf(date, sizeof date, "%.*s", static_cast<int>(std::strcspn(stamp, "\n")), stamp);
  charstr(date);
  draw_figures_line();
  contour();
}
