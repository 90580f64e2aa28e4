// The numbered output set: phase list, maximum-entropy input and PostScript page.
#pragma once
#include <cstdio>  // for FILE

// The pen of the lattice axes on the page; it has no screen colour.
constexpr int COLOUR_PAGE_AXES = 1;

// Writes phased.out_N, MAXENT_N.in and tavelin.ps_N with N = FILE_COUNT, then advances FILE_COUNT.
void write_out();

// The PostScript page of the current state, into the named file; false when it cannot be created.
bool write_postscript(const char *name);

// PostScript writers: points are screen pixels, put on the page by the page transform.
void moveps(FILE *f, double sx, double sy);
void drawps(FILE *f, double sx, double sy);
void colorps(FILE *f, int index);
void circfps(FILE *f, double sx, double sy, double r, int index);
