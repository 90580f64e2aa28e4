// Shaded density: the map filled under its contours with a colour ramp, zero as the background.
#pragma once

// The box of window pixels that the map can cover at the current zoom: columns x_first..x_last,
// rows y_first..y_last; false when the panel has no map.
bool shading_box(int *x_first, int *x_last, int *y_first, int *y_last);

// The shade of each of the n pixels of window row y from column x_first rightward, as the screen's
// colour index: 0 where the map is not shaded (outside it, or too near zero), else
// COLOUR_SHADE_NEGATIVE + s or COLOUR_SHADE_POSITIVE + s for shade s of the value at the pixel's centre
// (linear between the tile's points, as the contours are). Shade s of a value v is the whole part of
// SHADES * v / (highest value) above zero, of SHADES * v / (lowest value) below it.
void shade_row(int y, int x_first, int n, unsigned char *out);

// When SHADED, fills the map panel's map with its shades; drawn before the contours, which lie on top.
void shade_map();
