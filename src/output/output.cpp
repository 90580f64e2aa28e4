// The numbered output set: phase list, maximum-entropy input and the one-page PostScript drawing.
#include "output/output.h"
#include <algorithm>  // for std::max
#include <cerrno>     // for errno, ENOENT
#include <climits>    // for INT_MAX
#include <cmath>      // for std::fabs, std::lround
#include <cstdio>     // for FILE, fprintf, fputs, snprintf
#include <string>     // for std::string
#include <sys/stat.h> // for lstat
#include "core/files.h"       // for write_file_atomically
#include "core/geometry.h"    // for pi, lattice_to_screen
#include "core/state.h"       // for refl, nof_refl, cell, geometry, map and page state, FILE_COUNT
#include "display/gl/gl.h"    // for the COLOUR_ indices
#include "display/contour.h"  // for cell_frame, tile_to_screen, walk_contours, ContourSink
#include "display/lattice.h"  // for circle_color
#include "display/screen.h"   // for showline

namespace {

// Room for any of the three names with any int.
constexpr int NAME_SIZE = 48;

bool exists(const std::string &name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0 || errno != ENOENT;
}

// Page point of the screen point (sx, sy): the screen turned a quarter turn, 30 units of margin.
void page_point(double sx, double sy, double *px, double *py) {
  float x = static_cast<float>(sy) * SCALE_PS;
  float y = (static_cast<float>(WIDTH) - static_cast<float>(sx)) * SCALE_PS;
  *px = x + 30.0;
  *py = y + 30.0;
}

// Contour pens follow the grid, the zoom and the number of levels, so the page looks like the screen.
double contour_pen_width() {
  return static_cast<float>(64.0 / std::max(grid_x, grid_y) * 0.7 * Zoom * (7.0 / Default_nof_contours));
}

// The page's colours by screen colour index: the pen of a line (colorps) and the ink of a disc (circfps).
// A line width of 0 means the contour pen, which follows the map.
struct PageColour {
  int index;
  const char *line;   // setrgbcolor of a line, or nullptr
  float line_width;   // fixed pen, or 0 for the contour pen
  const char *disc;   // setrgbcolor of a disc, or nullptr
};
constexpr PageColour page_palette[] = {
    {COLOUR_PAGE_AXES, " 0.5 0.0 0.125 setrgbcolor\n", 0.5f, nullptr},
    {COLOUR_AXES, " 0.0 0.0 0.5 setrgbcolor\n", 1.5f, nullptr},
    {COLOUR_LOW_CONTOUR, " 0.5 0.0 0.125 setrgbcolor\n", 0.0f, nullptr},
    {COLOUR_TEXT, " 0.25 0.5 0.5 setrgbcolor\n", 0.0f, " 0.8039 0.7176 0.6196 setrgbcolor\n"},
    {COLOUR_PLUS, nullptr, 0.0f, " 1.0 0.1 0.1 setrgbcolor\n"},
    {COLOUR_MINUS, nullptr, 0.0f, " 0.0 0.0 1.0 setrgbcolor\n"},
};

const PageColour *page_colour(int index) {
  for (const PageColour &c : page_palette)
    if (c.index == index) return &c;
  return nullptr;
}

double phase_of(const Reflection &r) { return r.F < 0 ? 180.0 : 0.0; }

void write_phase_list(FILE *f) {
  for (int i = 0; i < nof_refl; ++i) {
    const Reflection &r = refl[i];
    if (r.phased != 1.0f) continue;
    std::fprintf(f, " % 4d  % 4d    % 12.3f  % 8.2f   % 7.2f\n", static_cast<int>(r.h),
                 static_cast<int>(r.k), std::fabs(static_cast<double>(r.F)),
                 static_cast<double>(r.sigF), phase_of(r));
  }
}

void write_maxent(FILE *f) {
  std::fprintf(f, "AUTO %f 10 %f 90.0 %f 90.0  1\n", static_cast<double>(a_real),
               static_cast<double>(b_real), static_cast<double>(gamma_real) * 180 / pi);
  for (int i = 0; i < nof_refl; ++i) {
    const Reflection &r = refl[i];
    if (r.phased != 1.0f) continue;
    // Nearest integer, halves away from zero.
    std::fprintf(f, " % 4d  0  % 4d    % 12.3f  % 8.2f   % 7.2f\n",
                 static_cast<int>(std::lround(r.h)), static_cast<int>(std::lround(r.k)),
                 std::fabs(static_cast<double>(r.F)), static_cast<double>(r.sigF), phase_of(r));
  }
}

// The contour walk's findings as page segments; the screen's dots have no counterpart on paper.
struct PageContours : ContourSink {
  FILE *f;
  explicit PageContours(FILE *file) : f(file) {}
  void level(int i) override { colorps(f, contours[i] < 1.0f ? COLOUR_LOW_CONTOUR : COLOUR_TEXT); }
  void segment(float x1, float y1, float x2, float y2) override {
    moveps(f, x1, y1);
    drawps(f, x2, y2);
  }
  void points(const float *, int) override {}
};

void write_prolog(FILE *f) {
  std::fputs("%!PS-Adobe\n"
             "%% From Tavelin's machine.\n"
             "/M { moveto } def\n"
             "/C { lineto stroke newpath } def\n"
             "0.8 setlinewidth\n"
             "-90 rotate\n"
             "/Times-Bold findfont 16 scalefont setfont\n"
             "-780 560 moveto (Tavelin's machine.) show\n"
             "/NimbusMonL-Regu findfont 9 scalefont setfont\n",
             f);
}

// Up to 100 signed reflections of the unique block in five columns of twenty, then "(More.)"
// when the list stopped before the end of the block.
void write_signed_list(FILE *f) {
  double x = -780, y = 540;
  for (int i = 0; i < nof_refl_unique; ++i) {
    const Reflection &r = refl[i];
    if (r.phased == 1.0f) {
      std::fprintf(f, "% 8.3f % 8.3f M (% 3d % 3d(%c)) show\n", x, y, static_cast<int>(r.h),
                   static_cast<int>(r.k), r.F >= 0 ? '+' : '-');
      y -= 10;
      if (y < 350) {
        y = 540;
        x += 60;
      }
    }
    if (!(x < -529)) {
      if (i + 1 < nof_refl_unique) std::fputs("-530 340 moveto (More.) show\n", f);
      return;
    }
  }
}

void write_axes(FILE *f) {
  colorps(f, COLOUR_PAGE_AXES);
  for (int a = 0; a < 8; a += 4) {
    float x1, y1, x2, y2;
    lattice_to_screen(axes[a], axes[a + 1], &x1, &y1);
    lattice_to_screen(axes[a + 2], axes[a + 3], &x2, &y2);
    moveps(f, x1, y1);
    drawps(f, x2, y2);
  }
}

void write_discs(FILE *f) {
  for (int i = 0; i < nof_refl; ++i) {
    float sx, sy;
    lattice_to_screen(refl[i].x_star, refl[i].y_star, &sx, &sy);
    float radius = refl[i].rel_F * scale_Fs;
    circfps(f, sx, sy, radius * 0.5, circle_color(i));
  }
}

void write_frame(FILE *f) {
  colorps(f, COLOUR_AXES);
  float lines[4][4];
  int n = cell_frame(lines);
  for (int i = 0; i < n; ++i) {
    float x1, y1, x2, y2;
    tile_to_screen(lines[i][0], lines[i][1], &x1, &y1);
    tile_to_screen(lines[i][2], lines[i][3], &x2, &y2);
    moveps(f, x1, y1);
    drawps(f, x2, y2);
  }
}

}  // namespace

void moveps(FILE *f, double sx, double sy) {
  double px, py;
  page_point(sx, sy, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f M ", px, py);
}

void drawps(FILE *f, double sx, double sy) {
  double px, py;
  page_point(sx, sy, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f C\n", px, py);
}

void colorps(FILE *f, int index) {
  const PageColour *c = page_colour(index);
  if (!c || !c->line) return;
  std::fputs(c->line, f);
  if (c->line_width > 0)
    std::fprintf(f, " %.1f setlinewidth\n", c->line_width);
  else
    std::fprintf(f, " % 8.6f setlinewidth\n", contour_pen_width());
}

void circfps(FILE *f, double sx, double sy, double r, int index) {
  const PageColour *c = page_colour(index);
  if (c && c->disc) std::fputs(c->disc, f);
  std::fprintf(f, "% 8.4f setlinewidth\n", 2 * r * SCALE_PS);
  double px, py;
  page_point(sx, sy + r, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f M\n", px, py);
  page_point(sx, sy, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f % 8.3f 0 365 arc stroke newpath\n", px, py, r * SCALE_PS);
}

namespace {

void write_page(FILE *f) {
  write_prolog(f);
  write_signed_list(f);
  std::fputs("90 rotate\n", f);
  write_axes(f);
  write_discs(f);
  write_frame(f);
  PageContours sink(f);
  walk_contours(sink);
  std::fputs("showpage\n", f);
}

}  // namespace

bool write_postscript(const char *name) {
  std::string why;
  return write_file_atomically(name, write_page, &why);
}

bool write_out() {
  // The lowest set number from FILE_COUNT on that none of the three files holds yet.
  int n = FILE_COUNT;
  const auto name_of = [&n](const char *format) {
    char name[NAME_SIZE];
    std::snprintf(name, sizeof name, format, n);
    return std::string(name);
  };
  const char *const formats[3] = {"phased.out_%d", "MAXENT_%d.in", "tavelin.ps_%d"};
  while (n < INT_MAX && (exists(name_of(formats[0])) || exists(name_of(formats[1])) || exists(name_of(formats[2]))))
    ++n;

  // Each file on its own: one that cannot be written is named and the others are still written.
  void (*const bodies[3])(FILE *) = {write_phase_list, write_maxent, write_page};
  std::string written;
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    const std::string name = name_of(formats[i]);
    std::string why;
    if (write_file_atomically(name.c_str(), bodies[i], &why)) {
      written += (written.empty() ? "Wrote " : ", ") + name;
    } else {
      all = false;
      std::snprintf(line, sizeof line, "Can not write %s: %s.", name.c_str(), why.c_str());
      showline(line);
    }
  }
  if (!written.empty()) showline((written + ".").c_str());
  FILE_COUNT = n < INT_MAX ? n + 1 : n;
  return all;
}
