// The extended E-map figure of the signs on the screen, worked out once the signs have rested.
#pragma once

// Time (ms, as gl_time_ms) the signs rest unchanged before their figure is worked out.
constexpr long SCREEN_FIGURE_REST_MS = 300;

// With every map, before it is drawn: when the signs have changed, the figure of the earlier ones
// goes and the rest starts again.
void screen_figure_map();
// At every idle poll of the event loop: once the signs of a Fourier map have rested, extends them to
// the strong reflections, refines and scores the E-map (as for one combination of a permutation run,
// every sign on the screen fixed) and draws the result on the figures line.
void screen_figure_idle();
