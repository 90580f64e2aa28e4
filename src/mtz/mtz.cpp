// MTZ conversion (placeholder until the real implementation lands).
#include "mtz/mtz.h"
#include <cstdlib>
void do_mtz(const char *) { std::exit(1); }
