// Event loop (placeholder until the real implementation lands).
#include "interact/event_loop.h"
#include <cstdlib>
void event_loop() { std::exit(1); }
