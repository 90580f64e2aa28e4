// The one page of an output set, drawn through a canvas: the PostScript page and the cairo pages (PDF,
// SVG) are fed the same calls, so they show the same page.
#include "output/pages/page.h"
#include <algorithm>          // for std::max
#include <cstdio>             // for snprintf, sscanf
#include <cstring>            // for strrchr
#include <ctime>              // for time, localtime_r, strftime
#include "core/geometry.h"    // for lattice_to_screen
#include "core/state.h"       // for refl, nof_refl, nof_refl_unique, axes, scale_Fs, contours, SCALE_PS, SHADED, ...
#include "display/contour.h"  // for cell_frame, tile_to_screen, walk_contours, ContourSink
#include "display/figures_line.h"  // for format_figures
#include "display/gl/gl.h"    // for the COLOUR_ indices
#include "display/lattice.h"  // for circle_color
#include "display/peaks/peak_marks.h"  // for map_places, MARKED_PEAKS
#include "display/status.h"   // for status_line

namespace {

constexpr PageColour page_palette[] = {
    {COLOUR_PAGE_AXES, " 0.5 0.0 0.125 setrgbcolor\n", 0.5f, nullptr},
    {COLOUR_AXES, " 0.0 0.0 0.5 setrgbcolor\n", 1.5f, nullptr},
    {COLOUR_LOW_CONTOUR, " 0.5 0.0 0.125 setrgbcolor\n", 0.0f, nullptr},
    {COLOUR_TEXT, " 0.25 0.5 0.5 setrgbcolor\n", 0.0f, " 0.8039 0.7176 0.6196 setrgbcolor\n"},
    {COLOUR_PLUS, nullptr, 0.0f, " 1.0 0.1 0.1 setrgbcolor\n"},
    {COLOUR_MINUS, nullptr, 0.0f, " 0.0 0.0 1.0 setrgbcolor\n"},
};

// Up to 100 signed reflections of the unique block in five columns of twenty, then the "(More.)"
// line when the list stopped before the end of the block.
void draw_signed_list(PageCanvas &canvas) {
  double x = -780, y = 540;
  for (int i = 0; i < nof_refl_unique; ++i) {
    const Reflection &r = refl[i];
    if (r.phased == 1.0f) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "% 3d % 3d(%c)", static_cast<int>(r.h), static_cast<int>(r.k),
                    r.F >= 0 ? '+' : '-');
      canvas.list_entry(x, y, entry);
      y -= 10;
      if (y < 350) {
        y = 540;
        x += 60;
      }
    }
    if (!(x < -529)) {
      if (i + 1 < nof_refl_unique) canvas.list_more(-530, 340, "More.");
      return;
    }
  }
}

void draw_axes(PageCanvas &canvas) {
  canvas.pen(COLOUR_PAGE_AXES);
  for (int a = 0; a < 8; a += 4) {
    float x1, y1, x2, y2;
    lattice_to_screen(axes[a], axes[a + 1], &x1, &y1);
    lattice_to_screen(axes[a + 2], axes[a + 3], &x2, &y2);
    canvas.line(x1, y1, x2, y2);
  }
}

void draw_discs(PageCanvas &canvas) {
  for (int i = 0; i < nof_refl; ++i) {
    float sx, sy;
    lattice_to_screen(refl[i].x_star, refl[i].y_star, &sx, &sy);
    float radius = refl[i].rel_F * scale_Fs;
    canvas.disc(sx, sy, radius * 0.5, circle_color(i));
  }
}

void draw_frame(PageCanvas &canvas) {
  canvas.pen(COLOUR_AXES);
  float lines[4][4];
  int n = cell_frame(lines);
  for (int i = 0; i < n; ++i) {
    float x1, y1, x2, y2;
    tile_to_screen(lines[i][0], lines[i][1], &x1, &y1);
    tile_to_screen(lines[i][2], lines[i][3], &x2, &y2);
    canvas.line(x1, y1, x2, y2);
  }
}

// The contour walk's findings as lines of the page; the screen's dots have no counterpart on paper.
struct PageContours : ContourSink {
  PageCanvas &canvas;
  explicit PageContours(PageCanvas &c) : canvas(c) {}
  void level(int i) override { canvas.pen(contours[i] < 1.0f ? COLOUR_LOW_CONTOUR : COLOUR_TEXT); }
  void segment(float x1, float y1, float x2, float y2) override { canvas.line(x1, y1, x2, y2); }
  void points(const float *, int) override {}
};

// The marks of the highest peaks where the map shows them, as the screen has them.
void draw_peaks(PageCanvas &canvas) {
  for (int k = 0; k < nof_peaks && k < MARKED_PEAKS; ++k) {
    float xy[4][2];
    const int n = map_places(peaks[k].x, peaks[k].y, xy);
    char number[8];
    std::snprintf(number, sizeof number, "%d", k + 1);
    for (int i = 0; i < n; ++i) canvas.peak(xy[i][0], xy[i][1], 4.0 * text_scale, number);
  }
}

}  // namespace

void page_heading(char *buf, int size) {
  const char *slash = std::strrchr(data_file, '/');
  const char *name = slash ? slash + 1 : data_file;
  char date[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  HeaderLine status;
  status_line(&status);
  char figures[160];
  format_figures(figures, sizeof figures);
  std::snprintf(buf, static_cast<size_t>(size), "%s   %s   %s%s%s", name, date, status.count ? status.fields[0] : "",
                *figures ? "   " : "", figures);
}

void draw_page(PageCanvas &canvas) {
  canvas.title(-780, 560, "Tavelin's machine.");
  char heading[320];
  page_heading(heading, sizeof heading);
  canvas.heading(-620, 560, heading);
  draw_signed_list(canvas);
  canvas.turn_back();
  draw_axes(canvas);
  draw_discs(canvas);
  if (SHADED) canvas.shading();
  draw_frame(canvas);
  PageContours sink(canvas);
  walk_contours(sink);
  if (PEAKS_MARKED) draw_peaks(canvas);
  canvas.finish();
}

void page_point(double sx, double sy, double *px, double *py) {
  float x = static_cast<float>(sy) * SCALE_PS;
  float y = (static_cast<float>(WIDTH) - static_cast<float>(sx)) * SCALE_PS;
  *px = x + 30.0;
  *py = y + 30.0;
}

const PageColour *page_colour(int index) {
  for (const PageColour &c : page_palette)
    if (c.index == index) return &c;
  return nullptr;
}

void page_rgb(const char *setrgbcolor, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  std::sscanf(setrgbcolor, "%lf %lf %lf", &rgb[0], &rgb[1], &rgb[2]);
}

double contour_pen_width() {
  return static_cast<float>(64.0 / std::max(grid_x, grid_y) * 0.7 * Zoom * (7.0 / Default_nof_contours));
}
