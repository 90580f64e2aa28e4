// The numbered output set: phase list, maximum-entropy input, PostScript page, peak list, and the page
// as PDF and SVG.
#pragma once
#include <cstdio>                // for FILE
#include "output/pages/page.h"   // for COLOUR_PAGE_AXES

// Writes phased.out_N, MAXENT_N.in, tavelin.ps_N, peaks_N.out, tavelin_N.pdf and tavelin_N.svg, N the
// lowest number from FILE_COUNT on for which none of the six exists, each complete or not at all; names
// the files written and every failure in the message area, sets FILE_COUNT to N + 1, and returns false
// when a file could not be written. In a window, the PDF and SVG of a fine map are made in the background
// (the message area says so) and written by pages_finish.
bool write_out();

// Writes and names the PDF and SVG made in the background once they are ready (at once when wait, after
// waiting for them); nothing when none are being made. The event loop asks between presses; leaving and
// the next write_out wait.
void pages_finish(bool wait);

// The peak list of the map on the screen: one line per peak, highest first, its fractional x and y
// and its height relative to the highest.
void write_peak_list(FILE *f);

// The PostScript page of the current state, into the named file (written whole or not at all); false
// when it cannot be written.
bool write_postscript(const char *name);

// PostScript writers: points are screen pixels, put on the page by the page transform.
void moveps(FILE *f, double sx, double sy);
void drawps(FILE *f, double sx, double sy);
void colorps(FILE *f, int index);
void circfps(FILE *f, double sx, double sy, double r, int index);
