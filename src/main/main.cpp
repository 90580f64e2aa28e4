// Entry point of Tavelin's Machine (placeholder until the real implementation lands).
#include "core/startup.h"

int main(int argc, char **argv) { startup(argc, argv); }
