// Screen (placeholder until the real implementation lands).
#include "display/screen.h"
#include <cstdlib>
void open_window() {}
void showline(const char *) {}
void showhelp() {}
void fatal(const char *) { std::exit(1); }
