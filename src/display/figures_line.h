// The figures line at the top of the map panel: the figures of merit of the map on the screen and
// the |E| of the reflection clicked last.
#pragma once

// Formats the figures of the map on the screen into buf ("" when the map has none).
void format_figures(char *buf, int size);
// Draws the figures line and the |E| line into the cleared map panel.
void draw_figures_line();
