// The status line at the top of the map panel: what the panel shows and with which settings.
#pragma once

// Draws the status line anew from the state: map kind, zoom, contour levels, grid, and the function
// keys that hold a combination. Called with every map and whenever one of its fields changes.
void draw_status_line();
