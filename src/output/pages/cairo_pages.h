// The page of an output set as PDF and as SVG, drawn through cairo: contour segments joined into
// polylines, text as text.
#pragma once
#include <string>                    // for std::string
#include <vector>                    // for std::vector
#include "output/pages/polylines.h"  // for Polyline

// Points closer than this (PostScript units, here 0.07 mm) to the line through their neighbours are
// left out of a contour line: less than a cell of grid 1024 on the page (about 0.26 units) and less than
// a pixel of a 150 dots-per-inch print, yet most of the points of such a map, whose every point costs
// cairo microseconds to write. The points kept are put on a grid of 1/16 unit.
constexpr double PAGE_TOLERANCE = 0.2;

// The page drawn once, in PostScript units from the lower left of the paper, for its PDF and its SVG.
struct PageRecord {
  struct Text {
    double x, y;  // in the page turned a quarter turn, as the page gives it
    std::string text;
    // The 16-point bold title, a 9-point monospace line (the heading, the list), or a peak's number
    // (drawn over the map, in the size of the screen's text).
    enum Style { TITLE, LINE, MARK } style;
  };
  struct Disc {
    double x, y, radius;
  };
  // One drawing step; the steps are drawn in order, after the texts.
  struct Step {
    enum Kind { LINES, DISCS, SHADING } kind;
    double rgb[3];
    double width;        // LINES: the pen's width
    bool contour;        // LINES: contour lines, whose points lie on the grid of 1/16 unit
    size_t first, count; // LINES: lines[first .. first + count); DISCS: discs[first .. first + count)
  };
  std::vector<Text> texts;
  double mark_size = 0;  // points of a peak's number
  std::vector<Step> steps;
  std::vector<Polyline> lines;  // their points in xy, x and y in turn
  std::vector<double> xy;
  std::vector<Disc> discs;
  // The shading: premultiplied ARGB pixels, rows top first, and the map from its pixel space to the page
  // (x = xx u + xy v + x0, y = yx u + yy v + y0, as cairo_matrix_t).
  int image_width = 0, image_height = 0;
  std::vector<unsigned> argb;
  double to_page[6] = {1, 0, 0, 1, 0, 0};
};

// Draws the page of the current state into page.
void record_page(PageRecord *page);

// A file's contents as made: the bytes, or (made false) why cairo could not make them.
struct MadeFile {
  bool made = false;
  std::string bytes;
  std::string why;
};

// The PDF and the SVG of the recorded page, made at the same time by two threads (cairo takes most of
// a second for a fine map's page).
void make_pdf_and_svg(const PageRecord &page, MadeFile *pdf, MadeFile *svg);
