// The window, the fixed texts, the scrolling message area and the help pages.
#pragma once
#include "core/fail.h"  // for showline and fatal, which reach the message area once the window is open

// Opens the screen-wide window, connects it as the screen of showline and fatal, draws title, control
// bar and rule, and shows the welcome box.
// Ends the program with its message on standard output when no suitable window can be had.
void open_window();

// Lays the screen out for a window of width x height pixels: the layout fields of the state, a
// framebuffer of that size, the title, control bar and message area drawn anew (the lattice panel and
// the map are the caller's to draw).
void lay_out(int width, int height);

// Shows the help page set that fits the current mode over the message area, until the next press:
// SPACE turns page 1 to page 2, ESC closes a page and does nothing else, any other press closes it and
// is left for the caller to act on. The rows the pages covered come back.
void showhelp();

// Marks the line of FFTW's learning done, once the measured plan is in place (nothing when no such
// line is shown).
void show_learning_done();
