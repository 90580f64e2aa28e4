// The map panel: cleared, labelled with the time of the map, and contoured.
#pragma once

// Clears the map panel, draws the label and the time, and contours the tile.
void draw_map_panel();
