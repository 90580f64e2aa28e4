// Start-up: every step from the command line to the event loop, in order.
#pragma once

// Runs the whole start-up with the program's arguments; never returns.
[[noreturn]] void startup(int argc, char **argv);
