// The status line at the top of the map panel: what the panel shows and with which settings.
#include "display/status.h"
#include <cstdio>           // for snprintf
#include <cstring>          // for strlen, memcpy
#include "core/state.h"     // for map_shown, Zoom, nof_contours, grid_x, grid_y, F_slots, WIDTH, HEIGHT
#include "display/gl/gl.h"  // for color, sboxfi, cmov2, charstr

namespace {

constexpr int MAX_FIELDS = 8;   // room for the fields of other read-outs
constexpr int FIELD_SIZE = 48;  // bytes of one field, NUL included
constexpr int ROWS = 2;         // the first beside the map's title, the second beside the date
constexpr int ROW_SIZE = 160;   // bytes of one drawn row, NUL included

char fields[MAX_FIELDS][FIELD_SIZE];
int nof_fields = 0;
int drawn_length[ROWS];  // characters drawn on each row last time, to erase before the next

void add_field(const char *text) {
  if (nof_fields < MAX_FIELDS) std::snprintf(fields[nof_fields++], FIELD_SIZE, "%s", text);
}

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

// "F1 F3 F12" for the keys that hold a combination, "F keys empty" when none does.
void stored_keys(char *out, int size) {
  int used = std::snprintf(out, static_cast<size_t>(size), "stored");
  bool any = false;
  for (int n = 1; n <= 12; ++n) {
    if (!(static_cast<double>(F_slots[n - 1][MAX_REFL - 1].h) > 90.0)) continue;
    any = true;
    if (used < size) used += std::snprintf(out + used, static_cast<size_t>(size - used), " F%d", n);
  }
  if (!any) std::snprintf(out, static_cast<size_t>(size), "no stored keys");
}

}  // namespace

void draw_status_line() {
  nof_fields = 0;
  char field[FIELD_SIZE];
  add_field(kind_name());
  std::snprintf(field, sizeof field, "zoom %.1f", static_cast<double>(Zoom));
  add_field(field);
  std::snprintf(field, sizeof field, "%d contours", nof_contours);
  add_field(field);
  std::snprintf(field, sizeof field, "grid %dx%d", grid_x, grid_y);
  add_field(field);
  stored_keys(field, sizeof field);
  add_field(field);

  // Fields left to right, two blanks apart, on to the second row where the first is full; the rows end
  // a cell before the map's title and the date at the panel's top right corner.
  const int s = text_scale;
  const int x0 = static_cast<int>(transWidth) + 20 * s;
  const int ends[ROWS] = {WIDTH - 142 * s, WIDTH - 232 * s};
  const int ys[ROWS] = {HEIGHT - 17 * s, HEIGHT - 32 * s};
  char rows[ROWS][ROW_SIZE] = {};
  int lengths[ROWS] = {0, 0};
  int row = 0;
  for (int f = 0; f < nof_fields && row < ROWS; ++f) {
    const int n = static_cast<int>(std::strlen(fields[f]));
    const int gap = lengths[row] ? 2 : 0;
    const int room = (ends[row] - x0) / (9 * s);
    if (lengths[row] + gap + n > room || lengths[row] + gap + n >= ROW_SIZE) {
      if (++row == ROWS) break;
      --f;
      continue;
    }
    std::memcpy(rows[row] + lengths[row], "  ", static_cast<size_t>(gap));
    std::memcpy(rows[row] + lengths[row] + gap, fields[f], static_cast<size_t>(n));
    lengths[row] += gap + n;
  }
  for (int r = 0; r < ROWS; ++r) {
    // Only the text's own cells are erased, so that as little of the map as may be is hidden.
    const int cells = lengths[r] > drawn_length[r] ? lengths[r] : drawn_length[r];
    if (cells > 0) {
      color(COLOUR_BACKGROUND);
      sboxfi(x0, ys[r] - 3 * s, x0 + 9 * s * cells - 1, ys[r] + 12 * s - 1);
    }
    color(COLOUR_LABEL);
    cmov2(static_cast<float>(x0), static_cast<float>(ys[r]));
    charstr(rows[r]);
    drawn_length[r] = lengths[r];
  }
}
