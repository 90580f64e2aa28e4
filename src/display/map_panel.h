// The map panel: the map's box cleared and contoured, then the header band above it.
#pragma once

// Clears the map's box below the header band, contours the tile into it, and draws the band anew.
void draw_map_panel();
