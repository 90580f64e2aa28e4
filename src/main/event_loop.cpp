// The event loop: each press acts once (function keys, permutation switch, help, panning, the mouse by
// region, the wheel); holding repeats only the stepping targets, like a keyboard's auto-repeat.
#include "main/event_loop.h"
#include <cmath>                 // for fabs
#include "core/geometry.h"       // for fit_lattice
#include "core/state.h"          // for Zoom, XFourier, YFourier, transWidth, lattice_bottom, header_bottom, ...
#include "display/control_bar.h"  // for control_bar_target, BarAction, CONTROL_BAR_TOP
#include "display/gl/gl.h"       // for getbutton, gl_next_press, gl_wait_input, gl_clock, device codes
#include "display/lattice.h"     // for grow_circles, shrink_circles, draw_circles, draw_axes
#include "display/screen.h"      // for showline, showhelp, show_learning_done, lay_out
#include "fourier/grid.h"        // for change_grid, plan_being_learnt
#include "interact/check.h"      // for check_key, check_press
#include "interact/hints.h"      // for toggle_hints, follow_hints
#include "interact/identify.h"   // for identify_idle, identify_clear, identify_key
#include "interact/screen_figure.h"  // for screen_figure_idle
#include "interact/map.h"        // for calc_plot_map
#include "interact/phase_set.h"  // for phase_set_key
#include "interact/pictures/pictures.h"  // for toggle_peaks, toggle_shading
#include "interact/probe.h"      // for map_press
#include "interact/signs.h"      // for lattice_press, hit_record
#include "interact/stored.h"     // for function_key, replace_combination
#include "interact/undo.h"       // for undo_record, undo, redo
#include "main/leave.h"          // for leave
#include "output/output.h"       // for write_out, pages_finish
#include "output/pages/window_png.h"  // for write_window_png
#include "permute/permute.h"     // for toggle_permutation, collect_press

constexpr double PAN_STEP = 0.05;
constexpr double ZOOM_STEP = 0.1;
constexpr long REPEAT_DELAY_MS = 400;     // a held stepping target first repeats after this
constexpr long REPEAT_INTERVAL_MS = 100;  // and then at most this often

static void clear_signs() {
  last_clicked = -1;  // the read-out's reflection is no longer the one whose sign the user set last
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

static void zoom_in() { zoom_by(ZOOM_STEP); }
static void zoom_out() { zoom_by(-ZOOM_STEP); }
static void contours_up() { contours_by(+1); }
static void contours_down() { contours_by(-1); }
static void grid_coarser() {
  if (change_grid(-1)) calc_plot_map();
}
static void grid_finer() {
  if (change_grid(+1)) calc_plot_map();
}
static void write_files() {
  showline("Writing out postscript and current phase set");
  if (write_out()) showline("Done.");
}

// What a press does: the action, and whether holding the device repeats it.
using Action = void (*)();
struct Target {
  Action action = nullptr;
  bool repeats = false;
};

// The actions of the control bar's targets.
static const struct {
  BarAction target;
  Action action;
} bar_actions[] = {
    {BarAction::GrowCircles, grow_circles}, {BarAction::ShrinkCircles, shrink_circles},
    {BarAction::ZoomIn, zoom_in},           {BarAction::ZoomOut, zoom_out},
    {BarAction::ContoursUp, contours_up},   {BarAction::ContoursDown, contours_down},
    {BarAction::GridFiner, grid_finer},     {BarAction::GridCoarser, grid_coarser},
    {BarAction::WriteFiles, write_files},   {BarAction::ClearSigns, clear_signs},
};

// The control-bar target under window x, if any.
static Target control_bar(int x) {
  const BarPiece *piece = control_bar_target(x, text_scale);
  if (piece)
    for (const auto &a : bar_actions)
      if (a.target == piece->action) return {a.action, piece->repeats};
  return {};
}

// One pan step; the centre stays within 0.05 .. 0.95. Only a zoomed map pans.
static void pan(float *centre, double step) {
  if (Zoom <= 1) return;
  if (step < 0 ? *centre > PAN_STEP : *centre + PAN_STEP < 1) {
    *centre = static_cast<float>(*centre + step);
    calc_plot_map();
  }
}
static void pan_left() { pan(&YFourier, -PAN_STEP); }
static void pan_right() { pan(&YFourier, PAN_STEP); }
static void pan_down() { pan(&XFourier, -PAN_STEP); }
static void pan_up() { pan(&XFourier, PAN_STEP); }

static void write_window() { write_window_png(); }
// A key of no use here says where the keys are listed, the first time only.
static void unused_key() {
  static bool told = false;
  if (told) return;
  told = true;
  showline("That key does nothing here: H (or ?) for help.");
}
static void space_key() {
  gl_wait_until([] { return !getbutton(SPACEKEY); });
  toggle_permutation();
}
// Fn stores or restores; with Shift held it stores over a filled key.
template <int N>
static void function_key_n() {
  if (getbutton(LEFTSHIFTKEY) || getbutton(RIGHTSHIFTKEY))
    replace_combination(N);
  else
    function_key(N);
}

// The keys: one line each.
static const struct {
  int device;
  Action action;
  bool repeats;
} keys[] = {
    {ESCKEY, leave, false},          {HKEY, showhelp, false},          {SPACEKEY, space_key, false},
    {LEFTARROWKEY, pan_left, true},  {RIGHTARROWKEY, pan_right, true}, {DOWNARROWKEY, pan_down, true},
    {UPARROWKEY, pan_up, true},      {F1KEY, function_key_n<1>, false}, {F1KEY + 1, function_key_n<2>, false},
    {F1KEY + 2, function_key_n<3>, false},   {F1KEY + 3, function_key_n<4>, false},
    {F1KEY + 4, function_key_n<5>, false},   {F1KEY + 5, function_key_n<6>, false},
    {F1KEY + 6, function_key_n<7>, false},   {F1KEY + 7, function_key_n<8>, false},
    {F1KEY + 8, function_key_n<9>, false},   {F1KEY + 9, function_key_n<10>, false},
    {F1KEY + 10, function_key_n<11>, false}, {F12KEY, function_key_n<12>, false},
    {UKEY, undo, false},             {YKEY, redo, false},               {LKEY, phase_set_key, false},
    {IKEY, identify_key, false},     {TKEY, toggle_hints, false},
    {AKEY, toggle_peaks, false},     {DKEY, toggle_shading, false},     {WKEY, write_window, false},
    {KKEY, check_key, false},        {QUESTIONKEY, showhelp, false},
};

// Where a window position lies.
enum class Region { None, ControlBar, Lattice, Map };
static Region region_at(int x, int y) {
  if (too_small) return Region::None;
  if (y < CONTROL_BAR_TOP * text_scale && x <= transWidth) return Region::ControlBar;
  if (x <= transWidth && lattice_bottom < y && y < lattice_top) return Region::Lattice;
  if (x > transWidth && y <= header_bottom) return Region::Map;  // the header band above takes no clicks
  return Region::None;
}

// F(000) stepping by a held button on the lattice origin, at the place of the press.
static int f000_button = 0, f000_x = 0, f000_y = 0;
static void step_f000_again() { lattice_press(f000_button, f000_x, f000_y); }

// A mouse press at (x, y): acts at once; gives the repeating action, if holding it repeats.
static Target mouse_press(int button, int x, int y) {
  switch (region_at(x, y)) {
    case Region::ControlBar: {
      const Target t = control_bar(x);
      if (t.action) t.action();
      return t.repeats ? t : Target{};
    }
    case Region::Lattice: {
      // While reflections are chosen for permutation, the middle button chooses instead of unsigning.
      if (COLLECTING_PERM == 1 && button == MIDDLEMOUSE) {
        collect_press(x, y);
        return {};
      }
      const bool origin = hit_record(x, y) == nof_refl;
      lattice_press(button, x, y);
      if (!origin || button == MIDDLEMOUSE) return {};
      f000_button = button;
      f000_x = x;
      f000_y = y;
      return {step_f000_again, true};
    }
    case Region::Map:
      map_press(button, x, y);
      return {};
    case Region::None:
      return {};
  }
  return {};
}

// The wheel: over the map it zooms, over the lattice panel it grows or shrinks the circles.
static void wheel(int device, int x, int y) {
  const bool up = device == WHEELUP;
  switch (region_at(x, y)) {
    case Region::Lattice:
      up ? grow_circles() : shrink_circles();
      break;
    case Region::Map:
      up ? zoom_in() : zoom_out();
      break;
    default:
      break;
  }
}

// The action of a press and whether it repeats while held.
static Target act(const GlPress &p) {
  if (p.device == LEFTMOUSE || p.device == MIDDLEMOUSE || p.device == RIGHTMOUSE) return mouse_press(p.device, p.x, p.y);
  if (p.device == WHEELUP || p.device == WHEELDOWN) {
    wheel(p.device, p.x, p.y);
    return {};
  }
  for (const auto &k : keys) {
    if (k.device != p.device) continue;
    k.action();
    return k.repeats ? Target{k.action, true} : Target{};
  }
  // Shift alone is half of Shift+Fn; every other key here (those of a run's prompts too) has no use.
  if (p.device != LEFTSHIFTKEY && p.device != RIGHTSHIFTKEY) unused_key();
  return {};
}

// The held device's target is still under the cursor (keys have no place).
static bool still_on(const GlPress &p, const Target &t) {
  if (p.device != LEFTMOUSE && p.device != MIDDLEMOUSE && p.device != RIGHTMOUSE) return true;
  const int x = static_cast<int>(getvaluator(MOUSEX) - window_origin_x);
  const int y = static_cast<int>(getvaluator(MOUSEY) - window_origin_y);
  if (t.action == step_f000_again) return region_at(x, y) == Region::Lattice && hit_record(x, y) == nof_refl;
  return region_at(x, y) == Region::ControlBar && control_bar(x).action == t.action;
}

// A new window size: everything laid out and drawn again.
static void relayout(int width, int height) {
  lay_out(width, height);
  fit_lattice();
  draw_axes();
  draw_circles();
  calc_plot_map();
}

void event_loop() {
  gl_on_resize(relayout);
  GlPress held{};
  Target repeat;
  long next = 0;
  for (;;) {
    GlPress p;
    if (gl_next_press(&p)) {
      identify_clear();
      check_press(p.device);
      repeat = act(p);
      held = p;
      next = gl_clock() + REPEAT_DELAY_MS;
      continue;
    }
    if (repeat.action && getbutton(held.device) && still_on(held, repeat)) {
      if (gl_clock() >= next) {
        repeat.action();
        next = gl_clock() + REPEAT_INTERVAL_MS;
      } else {
        gl_wait_input(next);
      }
      continue;
    }
    repeat = {};
    // A measured plan learnt in the background takes over between presses; its line then says done
    // (before the wait, so that what the wait shows says so).
    if (!plan_being_learnt()) show_learning_done();
    gl_wait_input(-1);
    identify_idle();
    screen_figure_idle();
    pages_finish(false);  // pages made in the background are written and named when ready
    if (HINTS) follow_hints();
  }
}
