// Start-up (placeholder until the real implementation lands).
#include "core/startup.h"
#include <cstdlib>
void startup(int, char **) { std::exit(1); }
