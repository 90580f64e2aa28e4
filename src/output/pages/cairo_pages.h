// The page of an output set as PDF and as SVG, drawn through cairo: contour segments joined into
// polylines, text as text.
#pragma once
#include <cstdio>  // for FILE
#include <string>  // for std::string

// Points closer than this (PostScript units, here 0.035 mm) to the line through their neighbours are
// left out of a polyline: less than a printer's dot at 600 dots per inch, and less than the contour
// walk's own error on a fine grid (a cell of grid 1024 spans about 0.26 units of the page), yet most
// of the points of such a map. The points kept are put on a grid of 1/16 unit.
constexpr double PAGE_TOLERANCE = 0.1;

// Writes the page of the current state into f; false, with the reason in why, when cairo fails.
bool write_pdf_page(FILE *f, std::string *why);
bool write_svg_page(FILE *f, std::string *why);
