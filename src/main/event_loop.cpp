// The polling event loop: function keys, permutation switch, help, undo, panning, and the mouse by region.
#include "main/event_loop.h"
#include <cmath>                 // for fabs
#include <cstdlib>               // for exit
#include "core/state.h"          // for Zoom, XFourier, YFourier, transWidth, Xtrans, Ytrans, window_origin_x
#include "display/gl/gl.h"       // for getbutton, getvaluator, gl_poll, gl_wait_until, device codes
#include "display/lattice.h"     // for grow_circles, shrink_circles, draw_circles
#include "display/screen.h"      // for showline, showhelp
#include "fourier/grid.h"        // for change_grid, plan_being_learnt
#include "interact/hints.h"      // for toggle_hints, follow_hints
#include "interact/identify.h"   // for identify_idle, identify_clear, identify_key
#include "interact/map.h"        // for calc_plot_map
#include "interact/phase_set.h"  // for phase_set_key
#include "interact/probe.h"      // for map_press
#include "interact/signs.h"      // for lattice_press
#include "interact/stored.h"     // for function_key, replace_combination
#include "interact/undo.h"       // for undo_record, undo, redo
#include "output/output.h"       // for write_out
#include "permute/permute.h"     // for toggle_permutation, collect_press

constexpr int NO_ACTION = 13457883;
constexpr double PAN_STEP = 0.05;
constexpr double ZOOM_STEP = 0.1;

static bool down(int device) { return getbutton(device) != 0; }

// The watched devices, in the order they are tested while waiting.
static bool any_watched_down() {
  static const int watched[] = {LEFTMOUSE,    MIDDLEMOUSE,  RIGHTMOUSE,    ESCKEY,     HKEY,
                                LEFTARROWKEY, DOWNARROWKEY, RIGHTARROWKEY, UPARROWKEY, SPACEKEY,
                                UKEY,         YKEY,         LKEY,          IKEY,       TKEY};
  for (int device : watched)
    if (down(device)) return true;
  for (int key = F1KEY; key <= F12KEY; ++key)
    if (down(key)) return true;
  return false;
}

static void clear_signs() {
  for (int i = 0; i < nof_refl; ++i) {
    refl[i].phased = 0.0f;
    refl[i].F = std::fabs(refl[i].F);
  }
  draw_circles();  // every circle now takes the unsigned colour
  undo_record("CLEAR");
  calc_plot_map();
}

static void zoom_by(double step) {
  Zoom = static_cast<float>(Zoom + step);
  if (Zoom > 5) Zoom = 5;
  if (Zoom < 0.2) Zoom = 0.2f;
  if (Zoom <= 1) XFourier = YFourier = 0.5f;
  calc_plot_map();
}

static void contours_by(int step) {
  Default_nof_contours += step;
  if (Default_nof_contours > 39) Default_nof_contours = 39;
  if (Default_nof_contours < 2) Default_nof_contours = 2;
  calc_plot_map();
}

// A press below y 18 within the left column: the control-bar target under x, if any.
static void control_bar(int x) {
  auto in = [x](int lo, int hi) { return x >= lo && x <= hi; };
  if (in(1, 29)) {
    grow_circles();
  } else if (in(62, 85)) {
    shrink_circles();
  } else if (in(397, 441)) {
    clear_signs();
  } else if (in(95, 124)) {
    zoom_by(ZOOM_STEP);
  } else if (in(140, 167)) {
    zoom_by(-ZOOM_STEP);
  } else if (in(180, 206)) {
    contours_by(+1);
  } else if (in(232, 255)) {
    contours_by(-1);
  } else if (in(319, 343)) {
    if (change_grid(-1)) calc_plot_map();
  } else if (in(267, 294)) {
    if (change_grid(+1)) calc_plot_map();
  } else if (in(351, 389)) {
    showline("Writing out postscript and current phase set");
    if (write_out()) showline("Done.");
  }
}

// One pan step for an arrow-key action code; the centre stays within 0.05 .. 0.95.
static void pan(int action) {
  if (action == LEFTARROWKEY && YFourier > PAN_STEP) {
    YFourier = static_cast<float>(YFourier - PAN_STEP);
  } else if (action == RIGHTARROWKEY && YFourier + PAN_STEP < 1) {
    YFourier = static_cast<float>(YFourier + PAN_STEP);
  } else if (action == DOWNARROWKEY && XFourier > PAN_STEP) {
    XFourier = static_cast<float>(XFourier - PAN_STEP);
  } else if (action == UPARROWKEY && XFourier + PAN_STEP < 1) {
    XFourier = static_cast<float>(XFourier + PAN_STEP);
  } else {
    return;
  }
  calc_plot_map();
}

static void mouse_press(int action) {
  int x = static_cast<int>(getvaluator(MOUSEX) - window_origin_x);
  int y = static_cast<int>(getvaluator(MOUSEY) - window_origin_y);
  double half = transWidth * 0.5;
  if (y < 18 && x <= transWidth) {
    control_bar(x);
  } else if (x <= Xtrans + half && Ytrans - half < y && y < Ytrans + half) {
    // While reflections are chosen for permutation, the middle button chooses instead of unsigning.
    if (COLLECTING_PERM == 1 && action == MIDDLEMOUSE)
      collect_press(x, y);
    else
      lattice_press(action, x, y);
  } else if (x > Xtrans + half) {
    map_press(action, x, y);
  }
}

// Keys that act once per press: the action, then the wait for the release.
static void once(int key, void (*action)()) {
  if (!down(key)) return;
  action();
  gl_wait_until([key] { return !down(key); });
}

void event_loop() {
  for (;;) {
    do {
      gl_poll();
      plan_being_learnt();  // a measured plan learnt in the background takes over between presses
      identify_idle();
      if (HINTS) follow_hints();
    } while (!any_watched_down());
    identify_clear();

    int action = NO_ACTION;
    if (down(LEFTMOUSE)) action = LEFTMOUSE;
    if (down(MIDDLEMOUSE)) action = MIDDLEMOUSE;
    if (down(RIGHTMOUSE)) action = RIGHTMOUSE;

    if (down(ESCKEY)) std::exit(1);

    const bool shift = down(LEFTSHIFTKEY) || down(RIGHTSHIFTKEY);
    for (int n = 1; n <= 12; ++n) {
      if (down(F1KEY + n - 1)) {
        if (shift)
          replace_combination(n);
        else
          function_key(n);
        break;
      }
    }

    if (down(SPACEKEY)) {
      gl_wait_until([] { return !down(SPACEKEY); });
      toggle_permutation();
    }

    if (down(HKEY)) showhelp();
    once(UKEY, undo);
    once(YKEY, redo);
    if (down(LKEY)) phase_set_key();
    once(IKEY, identify_key);

    once(TKEY, toggle_hints);

    if (down(LEFTARROWKEY)) action = LEFTARROWKEY;
    if (down(DOWNARROWKEY)) action = DOWNARROWKEY;
    if (down(RIGHTARROWKEY)) action = RIGHTARROWKEY;
    if (down(UPARROWKEY)) action = UPARROWKEY;

    if (Zoom > 1) pan(action);

    if (action == LEFTMOUSE || action == MIDDLEMOUSE || action == RIGHTMOUSE) mouse_press(action);
  }
}
