// Signs given by clicks on the reciprocal-lattice panel, their removal, and the F(000) steps.
#include "interact/signs.h"
#include <cmath>                  // for sqrt, fabs, trunc, abs
#include <cstdio>                 // for snprintf
#include "core/fail.h"            // for showline
#include "core/geometry.h"        // for lattice_to_screen
#include "core/state.h"           // for refl, nof_refl, nof_refl_unique, group, scale_Fs_original
#include "display/gl/gl.h"        // for LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE
#include "display/lattice.h"      // for draw_symmetry_set, CircleColours
#include "interact/map.h"         // for calc_plot_map
#include "interact/undo.h"        // for undo_record

// The sign (+1 or -1) of the shift code of operator q (1-based) of the current plane group.
static int shift_sign(int q) {
  int c = group[plane_group][5 * q];
  return c / std::abs(c);
}

int hit_record(int x, int y) {
  for (int i = 0; i <= nof_refl; ++i) {
    float cx, cy;
    lattice_to_screen(refl[i].x_star, refl[i].y_star, &cx, &cy);
    float dx = cx - static_cast<float>(x);
    float dy = cy - static_cast<float>(y);
    float sum = dy * dy + dx * dx;
    float dist = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (dist <= scale_Fs_original) return i;
  }
  return -1;
}

float f000_limit() { return static_cast<float>(100.0 * max_Fo); }

// "%+10.2f": a blank flag beside "+" would have no effect.
static void step_f000(int action) {
  Reflection &f000 = refl[nof_refl];
  if (action == MIDDLEMOUSE) return;
  const double step = 0.1 * max_Fo, limit = f000_limit();
  const double f = action == LEFTMOUSE ? f000.F + step : f000.F - step;
  f000.F = static_cast<float>(f > limit ? limit : f < -limit ? -limit : f);
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, " F(000) set to %+10.2f", f000.F);
  showline(message);
}

void format_reflection(int i, const char *state, char (&message)[LINE_SIZE]) {
  const Reflection &r = refl[i];
  float c2 = COSBH * COSBH;
  float terms = r.y_star * r.y_star / c2 + r.x_star * r.x_star / c2;
  float d = static_cast<float>(1.0 / std::sqrt(static_cast<double>(terms)));
  std::snprintf(message, sizeof message, "% 4d % 4d, |F|=% 10.2f, d=% 5.1fA %s.", static_cast<int>(r.h),
                static_cast<int>(r.k), std::fabs(r.F), d, state);
}

// Shows the click message of record i ending in the given state, e.g. "made (+)".
static void show_click(int i, const char *state) {
  char message[LINE_SIZE];
  format_reflection(i, state, message);
  showline(message);
}

void lattice_press(int action, int x, int y) {
  int i = hit_record(x, y);
  if (i < 0) return;
  if (i < nof_refl) last_clicked = i;
  char what[UNDO_WHAT_SIZE];
  const char *state = action == LEFTMOUSE ? "(+)" : action == RIGHTMOUSE ? "(-)" : "(?)";
  std::snprintf(what, sizeof what, "% 4d % 4d made %s", static_cast<int>(refl[i].h), static_cast<int>(refl[i].k),
                state);
  // A click that would give the sign the circle already has changes nothing, and says so.
  if (i < nof_refl) {
    const bool signed_now = refl[i].phased == 1.0f;
    const bool same = action == LEFTMOUSE    ? signed_now && refl[i].F > 0
                      : action == RIGHTMOUSE ? signed_now && refl[i].F < 0
                                             : !signed_now;
    if (same) {
      show_click(i, action == LEFTMOUSE ? "is (+) already" : action == RIGHTMOUSE ? "is (-) already" : "is (?) already");
      return;
    }
  }
  if (i == nof_refl) {
    step_f000(action);
    std::snprintf(what, sizeof what, "F(000) set to %+.2f", refl[nof_refl].F);
  } else if (action == LEFTMOUSE) {
    show_click(i, "made (+)");
    assign_sign(i, +1);
  } else if (action == RIGHTMOUSE) {
    show_click(i, "made (-)");
    assign_sign(i, -1);
  } else {
    show_click(i, "made (?)");
    unphase_reflection(i);
  }
  undo_record(what);
  calc_plot_map();
}

void set_sign(int i, int s) {
  int n = nof_refl_unique;
  int nops = group[plane_group][0];
  int u = i;
  float f = 1.0f;
  if (i >= n) {
    u = i % n;
    f = std::trunc(refl[i].sym_sign * static_cast<float>(shift_sign(i / n)));
  }
  refl[u].phased = 1.0f;
  refl[u].F = static_cast<float>(static_cast<double>(std::fabs(refl[i].F)) * f * s);
  for (int j = 1; j <= nops; ++j) {
    Reflection &copy = refl[u + j * n];
    copy.phased = 1.0f;
    copy.F = refl[u].F * (copy.sym_sign * static_cast<float>(shift_sign(j)));
  }
}

void assign_sign(int i, int s) {
  set_sign(i, s);
  draw_symmetry_set(i % nof_refl_unique, i, CircleColours::BySign);
}

void unphase_reflection(int i) {
  int n = nof_refl_unique;
  int u = i < n ? i : i % n;
  for (int j = 0; j <= group[plane_group][0]; ++j) refl[u + j * n].phased = 0.0f;
  draw_symmetry_set(u, i, CircleColours::Unsigned);
}
