// The extended E-map figure of the signs on the screen, worked out once the signs have rested: a few
// milliseconds for a small cell, tens for the largest, so never between a click and its map.
#include "interact/screen_figure.h"
#include "core/state.h"             // for refl, nof_refl_unique, screen_extended, SCREEN_EXTENDED_VALID, ...
#include "display/header.h"         // for draw_header
#include "display/gl/gl.h"          // for gl_time_ms
#include "fourier/extend/extend.h"  // for WorkingSet, ExtendScratch, build_working_set, extend_combination

// A digest of every sign of the reflections as read (FNV-1a): whether they are what they were.
static unsigned signs_digest() {
  unsigned digest = 2166136261u;
  for (int u = 0; u < nof_refl_unique; ++u) {
    const unsigned sign = refl[u].phased != 1.0f ? 0 : refl[u].F < 0 ? 2 : 1;
    digest = (digest ^ sign) * 16777619u;
  }
  return digest;
}

void screen_figure_map() {
  const unsigned digest = signs_digest();
  if (digest == screen_signs_key) return;
  screen_signs_key = digest;
  screen_signs_since = gl_time_ms();
  SCREEN_EXTENDED_VALID = 0;
}

void screen_figure_idle() {
  if (SCREEN_EXTENDED_VALID || !FIGURES_VALID || gl_time_ms() - screen_signs_since < SCREEN_FIGURE_REST_MS) return;
  static WorkingSet working;     // kept for its room
  static ExtendScratch scratch;
  build_working_set(nullptr, 0, &working);
  extend_combination(working, 0, &scratch, &screen_extended);
  SCREEN_EXTENDED_VALID = 1;
  draw_header();
}
