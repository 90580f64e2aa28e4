// The figures line at the top of the map panel: the figures of merit of the map on the screen (and of
// its signs extended, once worked out) and the |E| of the reflection clicked last.
#include "display/figures_line.h"
#include <cstdio>             // for snprintf
#include <cstring>            // for strlen
#include "core/state.h"       // for map_figures, FIGURES_VALID, screen_extended, last_clicked, E_norm, refl, ...
#include "display/gl/gl.h"    // for color, sboxfi, cmov2, charstr, COLOUR_LABEL, COLOUR_BACKGROUND

void format_figures(char *buf, int size) {
  buf[0] = '\0';
  if (!FIGURES_VALID) return;
  const MapFigures &f = map_figures;
  char s2[8] = "   -";
  if (f.sigma2 >= 0) std::snprintf(s2, sizeof s2, "%4.2f", f.sigma2);
  std::snprintf(buf, size, "skew %5.2f neg %4.2f min %5.2f S2 %s fig %5.2f", f.skewness, f.negative, f.min_ratio,
                s2, f.combined);
}

// Characters of the figures row drawn last: erased before the row is drawn again over the map.
static int drawn_cells = 0;

void draw_figures_line() {
  char buf[128];
  const float x = WIDTH - synthWidth + 10;
  format_figures(buf, sizeof buf);
  if (buf[0] && SCREEN_EXTENDED_VALID) {
    const size_t used = std::strlen(buf);
    float negative = 0;  // the mean over the working sets
    for (float n : screen_extended.negative) negative += n / EXTEND_LEVELS;
    std::snprintf(buf + used, sizeof buf - used, " Eneg %4.2f", negative);
  }
  if (drawn_cells > 0) {
    color(COLOUR_BACKGROUND);
    sboxfi(static_cast<long>(x), HEIGHT - 20, static_cast<long>(x) + 9 * drawn_cells - 1, HEIGHT - 6);
  }
  drawn_cells = static_cast<int>(std::strlen(buf));
  color(COLOUR_LABEL);
  if (buf[0]) {
    cmov2(x, HEIGHT - 17);
    charstr(buf);
  }
  if (last_clicked >= 0 && last_clicked < nof_refl) {
    const Reflection &r = refl[last_clicked];
    std::snprintf(buf, sizeof buf, "% 4d % 4d  |E| %5.2f", static_cast<int>(r.h), static_cast<int>(r.k),
                  E_norm[last_clicked]);
    cmov2(x, HEIGHT - 32);
    charstr(buf);
  }
}
