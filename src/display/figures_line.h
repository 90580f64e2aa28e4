// The figures line at the top of the map panel: the figures of merit of the map on the screen (and of
// its signs extended, once worked out) and the |E| of the reflection clicked last.
#pragma once

// Formats the figures of the map on the screen into buf ("" when the map has none).
void format_figures(char *buf, int size);
// Draws the figures line and the |E| line into the map panel, the figures line over what it showed
// before; with the extended E-map of the signs on the screen worked out, the figures line ends in its
// negative share, "Eneg" (the mean over the working sets).
void draw_figures_line();
