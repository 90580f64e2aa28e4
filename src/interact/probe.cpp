// Map probe (placeholder until the real implementation lands).
#include "interact/probe.h"
void screen_to_fractional(int, int, float *, float *) {}
void map_press(int, int, int) {}
