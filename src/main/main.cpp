// Entry point of Tavelin's Machine: the start-up runs into the event loop and never returns.
#include "main/startup.h"  // for startup

int main(int argc, char **argv) { startup(argc, argv); }
