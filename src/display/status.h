// The status line at the top of the map panel: what the panel shows and with which settings.
#pragma once
#include "display/header.h"  // for HeaderLine

// The status line's fields from the state: map kind, zoom, contour levels, grid, and the function keys
// that hold a combination (runs of three or more written as one range, "F4-F9").
void status_line(HeaderLine *line);
