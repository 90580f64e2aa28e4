// Presses on the map panel: coordinate read-outs and the Patterson superposition functions.
#pragma once

// Fractional coordinates under the window position (x, y), through the inverse of tile_to_screen.
void screen_to_fractional(int x, int y, float *fx, float *fy);
// A press inside the map panel: action code (103, 102, 101) and window position.
void map_press(int action, int x, int y);
