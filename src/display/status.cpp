// The status line at the top of the map panel: what the panel shows and with which settings.
#include "display/status.h"
#include <cstdio>        // for snprintf
#include "core/state.h"  // for map_shown, Zoom, nof_contours, grid_x, grid_y, F_slots

namespace {

const char *kind_name() {
  switch (map_shown) {
    case MAP_FOURIER:
      return "Fourier map";
    case MAP_SUM:
      return "Sum superposition";
    case MAP_MINIMUM:
      return "Minimum superposition";
    default:
      return "Patterson map";
  }
}

bool stored(int n) { return n <= 12 && static_cast<double>(F_slots[n - 1][MAX_REFL - 1].h) > 90.0; }

// "stored F1 F2 F4-F12" for the keys that hold a combination, "no stored keys" when none does.
void stored_keys(char *out, int size) {
  int used = std::snprintf(out, static_cast<size_t>(size), "stored");
  bool any = false;
  for (int n = 1; n <= 12; ++n) {
    if (!stored(n)) continue;
    int last = n;
    while (stored(last + 1)) ++last;
    if (last - n < 2) last = n;  // a pair is written as two keys, no shorter as a range
    any = true;
    if (used < size)
      used += last > n ? std::snprintf(out + used, static_cast<size_t>(size - used), " F%d-F%d", n, last)
                       : std::snprintf(out + used, static_cast<size_t>(size - used), " F%d", n);
    n = last;
  }
  if (!any) std::snprintf(out, static_cast<size_t>(size), "no stored keys");
}

}  // namespace

void status_line(HeaderLine *line) {
  line->count = 0;
  line->gap = 2;
  char field[HEADER_FIELD_SIZE];
  line->add(kind_name());
  std::snprintf(field, sizeof field, "zoom %.1f", static_cast<double>(Zoom));
  line->add(field);
  std::snprintf(field, sizeof field, "%d contours", nof_contours);
  line->add(field);
  std::snprintf(field, sizeof field, "grid %dx%d", grid_x, grid_y);
  line->add(field);
  stored_keys(field, sizeof field);
  line->add(field);
}
