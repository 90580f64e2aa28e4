// The numbered output set: phase list, maximum-entropy input and PostScript page.
#pragma once
#include <cstdio>  // for FILE

// The pen of the lattice axes on the page; it has no screen colour.
constexpr int COLOUR_PAGE_AXES = 1;

// Writes phased.out_N, MAXENT_N.in and tavelin.ps_N, N the lowest number from FILE_COUNT on for which
// none of the three exists, each complete or not at all; names the files written and every failure in
// the message area, sets FILE_COUNT to N + 1, and returns false when a file could not be written.
bool write_out();

// The PostScript page of the current state, into the named file (written whole or not at all); false
// when it cannot be written.
bool write_postscript(const char *name);

// PostScript writers: points are screen pixels, put on the page by the page transform.
void moveps(FILE *f, double sx, double sy);
void drawps(FILE *f, double sx, double sy);
void colorps(FILE *f, int index);
void circfps(FILE *f, double sx, double sy, double r, int index);
