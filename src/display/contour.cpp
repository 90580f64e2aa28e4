// Contour (placeholder until the real implementation lands).
#include "display/contour.h"
void tile_to_screen(float, float, float *, float *) {}
int cell_frame(float[4][4]) { return 0; }
void walk_contours(ContourSink &) {}
void contour() {}
