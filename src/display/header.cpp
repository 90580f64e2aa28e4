// The header band at the top of the map panel: its rows, how the lines flow onto them, and its drawing.
#include "display/header.h"
#include <cstdio>                  // for snprintf
#include <cstring>                 // for strcspn, strlen
#include <ctime>                   // for localtime, asctime
#include "core/state.h"            // for WIDTH, HEIGHT, transWidth, text_scale, header_bottom, tloc, too_small, perm_note
#include "display/figures_line.h"  // for figures_line, readout_line
#include "display/gl/gl.h"         // for color, sboxfi, cmov2, charstr, COLOUR_BACKGROUND, COLOUR_LABEL
#include "display/status.h"        // for status_line

namespace {

constexpr char TITLE[] = "Tavelin's map.";
constexpr int FIGURES_CELLS = 58;  // the figures line on one row: the least room beside the time of the map
constexpr int MAX_ROWS = 16;       // rows the band ever holds (a panel at the least window width needs 7)

// The longest line of each kind, which sets the band's rows: the longest map kind with the longest
// settings and the longest list of stored keys; every figure at its widest; an identification.
HeaderLine longest_status() {
  HeaderLine l;
  l.gap = 2;
  for (const char *f : {"Minimum superposition", "zoom 0.2", "39 contours", "grid 1024x1024",
                        "stored F1 F2 F4 F5 F7 F8 F10 F11"})
    l.add(f);
  return l;
}
HeaderLine longest_figures() {
  HeaderLine l;
  for (const char *f : {"skew -0.99", "neg 0.36", "min -0.53", "S2 1.00", "fig -1.63", "Eneg 0.36"}) l.add(f);
  return l;
}
HeaderLine longest_readout() {
  HeaderLine l;
  for (const char *f : {"  -2   -4", "|F|=  139.16", "|E|=2.29", "d= 1.6A", "is (?)"}) l.add(f);
  return l;
}

// The read-out after the permutation's note, if any ("chosen 3 of 12", "maps 250 of 1024"). The note
// takes no row of its own, so the map's box stays put: on a narrow panel the read-out's last fields
// give way to it.
void readout_with_note(HeaderLine *line) {
  HeaderLine readout;
  readout_line(&readout);
  line->count = 0;
  line->gap = readout.gap;
  if (perm_note[0]) line->add(perm_note);
  for (int f = 0; f < readout.count; ++f) line->add(readout.fields[f]);
}

// The places of the band at the current layout.
struct Rows {
  int s = text_scale;
  int x0 = static_cast<int>(transWidth) + 20 * s;  // where every row begins
  // The title and the time stand at the right of the first two rows when the figures line still fits
  // beside the time.
  bool labelled = (WIDTH - 232 * s - x0) / (9 * s) >= FIGURES_CELLS;
  int baseline(int row) const { return HEIGHT - (17 + 15 * row) * s; }
  // Text cells a row holds from x0.
  int room(int row) const {
    const int end = labelled && row == 0 ? WIDTH - 142 * s : labelled && row == 1 ? WIDTH - 232 * s : WIDTH - 10 * s;
    const int cells = (end - x0) / (9 * s);
    return cells > 1 ? cells : 1;
  }
};

// Places the fields of the lines on rows from the first, each line beginning a row and a field going
// to the next row where the row has no room left for it (a field wider than a whole row is cut to it).
// put(row, column, text, cells) draws one field; the rows taken are returned.
template <class Put>
int flow(const Rows &rows, const HeaderLine *const *lines, int nof_lines, Put put) {
  int row = -1;
  for (int l = 0; l < nof_lines; ++l) {
    const HeaderLine &line = *lines[l];
    int used = 0;
    ++row;
    for (int f = 0; f < line.count; ++f) {
      const int n = static_cast<int>(std::strlen(line.fields[f]));
      const int gap = used ? line.gap : 0;
      if (used && used + gap + n > rows.room(row)) {
        ++row;
        used = 0;
      }
      const int at = used ? used + line.gap : 0;
      const int cells = n < rows.room(row) - at ? n : rows.room(row) - at;
      put(row, at, line.fields[f], cells);
      used = at + cells;
    }
  }
  return row + 1;
}

}  // namespace

void HeaderLine::add(const char *text) {
  if (count < HEADER_FIELDS) std::snprintf(fields[count++], HEADER_FIELD_SIZE, "%s", text);
}

void join_fields(const HeaderLine &line, char *buf, int size) {
  int used = 0;
  buf[0] = '\0';
  for (int f = 0; f < line.count && used < size; ++f)
    used += std::snprintf(buf + used, static_cast<size_t>(size - used), "%*s%s", f ? line.gap : 0, "", line.fields[f]);
}

int header_rows() {
  const HeaderLine status = longest_status(), figures = longest_figures(), readout = longest_readout();
  const HeaderLine *const lines[] = {&status, &figures, &readout};
  const int rows = flow(Rows{}, lines, 3, [](int, int, const char *, int) {});
  return rows < MAX_ROWS ? rows : MAX_ROWS;
}

void draw_header() {
  if (too_small) return;
  const Rows rows;
  const int s = rows.s;
  color(COLOUR_BACKGROUND);
  sboxfi(static_cast<long>(transWidth) + 10, static_cast<long>(header_bottom) + 1, WIDTH, HEIGHT);
  color(COLOUR_LABEL);
  if (rows.labelled) {
    cmov2(WIDTH - 133 * s, rows.baseline(0));
    charstr(TITLE);
    // asctime ends in a newline, which is no character to draw.
    const char *stamp = asctime(localtime(&tloc));
    char date[32];
    std::snprintf(date, sizeof date, "%.*s", static_cast<int>(std::strcspn(stamp, "\n")), stamp);
    cmov2(WIDTH - 223 * s, rows.baseline(1));
    charstr(date);
  }
  HeaderLine status, figures, readout;
  status_line(&status);
  figures_line(&figures);
  readout_with_note(&readout);
  const HeaderLine *const lines[] = {&status, &figures, &readout};
  // Rows past those the band holds (which the longest lines fill) are left out rather than drawn on the map.
  const int last = header_rows() - 1;
  flow(rows, lines, 3, [&](int row, int column, const char *text, int cells) {
    if (row > last) return;
    char cut[HEADER_FIELD_SIZE];
    std::snprintf(cut, sizeof cut, "%.*s", cells, text);
    cmov2(static_cast<float>(rows.x0 + 9 * s * column), static_cast<float>(rows.baseline(row)));
    charstr(cut);
  });
}
