// The keys that change the picture of the map without computing it again: peaks (A) and shading (D).
#pragma once

// A: marks and numbers the strongest peaks of the map on the screen and lists the first ten in the
// message area; pressed again, takes the marks away.
void toggle_peaks();
// D: fills the map under its contours with the colour ramp; pressed again, takes the fill away.
void toggle_shading();
// Lists the peaks that are marked (the highest of the map on the screen) in the message area.
void list_peaks();
