// The figures line and the read-out of the map panel's header: the figures of merit of the map on the
// screen (and of its signs extended, once worked out), and the reflection identified or clicked last.
#pragma once
#include "display/header.h"  // for HeaderLine

// The figures of the map on the screen as fields (none when the map has none); with the extended E-map
// of the signs on the screen worked out, its negative share "Eneg" last (the mean over the working sets).
void figures_line(HeaderLine *line);
// The same joined into buf ("" when the map has none), for a message line.
void format_figures(char *buf, int size);

// Record r identified: h, k, |F|, |E|, d and its sign (F(000) and its value for the lattice origin).
void identified_line(int r, HeaderLine *line);
// The read-out: the reflection identified, else h, k and |E| of the one clicked last, else nothing.
void readout_line(HeaderLine *line);
