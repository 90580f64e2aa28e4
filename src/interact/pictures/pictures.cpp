// The keys that change the picture of the map without computing it again: peaks (A) and shading (D).
#include "interact/pictures/pictures.h"
#include <cstdio>               // for snprintf
#include "core/state.h"         // for peaks, nof_peaks, PEAKS_MARKED, SHADED, LINE_SIZE
#include "display/map_panel.h"  // for draw_map_panel
#include "display/peaks/peak_marks.h"  // for MARKED_PEAKS
#include "display/screen.h"     // for showline

void list_peaks() {
  if (nof_peaks == 0) {
    showline("The map has no peak above zero.");
    return;
  }
  showline("Peak         x       y  height");
  for (int i = 0; i < nof_peaks && i < MARKED_PEAKS; ++i) {
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "%4d  %7.4f %7.4f  %5.3f", i + 1, static_cast<double>(peaks[i].x),
                  static_cast<double>(peaks[i].y), static_cast<double>(peaks[i].height));
    showline(message);
  }
}

void toggle_peaks() {
  PEAKS_MARKED = !PEAKS_MARKED;
  draw_map_panel();
  if (PEAKS_MARKED)
    list_peaks();
  else
    showline("Peak marks off.");
}

void toggle_shading() {
  SHADED = !SHADED;
  draw_map_panel();
  showline(SHADED ? "Shading on: teal below zero, orange above." : "Shading off.");
}
