// The figures line and the read-out of the map panel's header: the figures of merit of the map on the
// screen (and of its signs extended, once worked out), and the reflection identified or clicked last.
#include "display/figures_line.h"
#include <cmath>         // for fabs, sqrt
#include <cstdio>        // for snprintf
#include "core/state.h"  // for map_figures, FIGURES_VALID, screen_extended, identified, last_clicked, E_norm, refl, COSBH

void figures_line(HeaderLine *line) {
  line->count = 0;
  line->gap = 1;
  if (!FIGURES_VALID) return;
  const MapFigures &f = map_figures;
  char field[HEADER_FIELD_SIZE];
  std::snprintf(field, sizeof field, "skew %5.2f", f.skewness);
  line->add(field);
  std::snprintf(field, sizeof field, "neg %4.2f", f.negative);
  line->add(field);
  std::snprintf(field, sizeof field, "min %5.2f", f.min_ratio);
  line->add(field);
  if (f.sigma2 >= 0)
    std::snprintf(field, sizeof field, "S2 %4.2f", f.sigma2);
  else
    std::snprintf(field, sizeof field, "S2    -");
  line->add(field);
  std::snprintf(field, sizeof field, "fig %5.2f", f.combined);
  line->add(field);
  if (SCREEN_EXTENDED_VALID) {
    float negative = 0;  // the mean over the working sets
    for (float n : screen_extended.negative) negative += n / EXTEND_LEVELS;
    std::snprintf(field, sizeof field, "Eneg %4.2f", negative);
    line->add(field);
  }
}

void format_figures(char *buf, int size) {
  HeaderLine line;
  figures_line(&line);
  join_fields(line, buf, size);
}

void identified_line(int r, HeaderLine *line) {
  line->count = 0;
  line->gap = 1;
  char field[HEADER_FIELD_SIZE];
  if (r == nof_refl) {
    std::snprintf(field, sizeof field, " F(000) is %+10.2f", refl[r].F);
    line->add(field);
    return;
  }
  const Reflection &c = refl[r];
  const char *sign = c.phased != 1.0f ? "(?)" : c.F < 0 ? "(-)" : "(+)";
  const float c2 = COSBH * COSBH;
  const float terms = c.y_star * c.y_star / c2 + c.x_star * c.x_star / c2;
  const float d = static_cast<float>(1.0 / std::sqrt(static_cast<double>(terms)));
  std::snprintf(field, sizeof field, "% 4d % 4d", static_cast<int>(c.h), static_cast<int>(c.k));
  line->add(field);
  std::snprintf(field, sizeof field, "|F|=%8.2f", std::fabs(c.F));
  line->add(field);
  std::snprintf(field, sizeof field, "|E|=%4.2f", E_norm[r]);
  line->add(field);
  std::snprintf(field, sizeof field, "d=%4.1fA", d);
  line->add(field);
  std::snprintf(field, sizeof field, "is %s", sign);
  line->add(field);
}

void readout_line(HeaderLine *line) {
  line->count = 0;
  if (identified >= 0 && identified <= nof_refl) {
    identified_line(identified, line);
    return;
  }
  line->gap = 2;
  if (last_clicked < 0 || last_clicked >= nof_refl) return;
  const Reflection &r = refl[last_clicked];
  char field[HEADER_FIELD_SIZE];
  std::snprintf(field, sizeof field, "% 4d % 4d", static_cast<int>(r.h), static_cast<int>(r.k));
  line->add(field);
  std::snprintf(field, sizeof field, "|E| %5.2f", E_norm[last_clicked]);
  line->add(field);
}
