// Geometry (placeholder until the real implementation lands).
#include "core/geometry.h"
void compute_geometry() {}
