// The window, the fixed texts, the scrolling message area and the help pages.
#pragma once
#include "core/fail.h"  // for showline and fatal, which reach the message area once the window is open

// Opens the screen-wide window, connects it as the screen of showline and fatal, draws title, control
// bar and rule, and shows the welcome box.
// Ends the program with its message on standard output when no suitable window can be had.
void open_window();

// Shows the help page set that fits the current mode.
void showhelp();
