// Start-up from the command line to the event loop.
#pragma once

// Runs the whole start-up with the program's arguments; never returns.
[[noreturn]] void startup(int argc, char **argv);
