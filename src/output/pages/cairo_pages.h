// The page of an output set as PDF and as SVG, drawn through cairo: contour segments joined into
// polylines, text as text.
#pragma once
#include <cstdio>  // for FILE
#include <string>  // for std::string

// Points closer than this (PostScript units) to the line through their neighbours are left out of a
// polyline: far below what print or screen shows, and most of the points of a fine map.
constexpr double PAGE_TOLERANCE = 0.02;

// Writes the page of the current state into f; false, with the reason in why, when cairo fails.
bool write_pdf_page(FILE *f, std::string *why);
bool write_svg_page(FILE *f, std::string *why);
