// Output (placeholder until the real implementation lands).
#include "output/output.h"
void write_out() {}
bool write_postscript(const char *) { return false; }
void moveps(FILE *, double, double) {}
void drawps(FILE *, double, double) {}
void colorps(FILE *, int) {}
void circfps(FILE *, double, double, double, int) {}
