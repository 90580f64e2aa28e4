// Arrays (placeholder until the real implementation lands).
#include "fourier/tensor.h"
#include <cstdlib>
float ***f3tensor(int, int, int, int, int, int) { return nullptr; }
void free_f3tensor(float ***, int, int, int, int, int, int) {}
void nrerror(const char *) { std::exit(1); }
