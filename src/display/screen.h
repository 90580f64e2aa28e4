// The window, the fixed texts, the scrolling message area and the help pages.
#pragma once

// Opens the screen-wide window, draws title, control bar and rule, and shows the welcome box.
// Ends the program with its message on standard output when no suitable window can be had.
void open_window();

// Lays the screen out for a window of width x height pixels: the layout fields of the state, a
// framebuffer of that size, the title, control bar and message area drawn anew (the lattice panel and
// the map are the caller's to draw).
void lay_out(int width, int height);

// Appends one line to the message area, redraws the area, and echoes the line to standard output.
void showline(const char *message);

// Shows the help page set that fits the current mode.
void showhelp();

// Shows message in the message area, pauses three seconds and ends the program with status 1.
[[noreturn]] void fatal(const char *message);
