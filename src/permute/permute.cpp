// Permutation mode: choosing up to twelve reflections, then showing the map of every combination of their signs.
#include "permute/permute.h"
#include <cmath>                 // for pow, fabs
#include <cstdio>                // for snprintf
#include <limits>                // for std::numeric_limits
#include "core/state.h"          // for COLLECTING_PERM, NOF_PERMUTED, permuted, perm, MOVIE, WAIT, refl, line
#include "display/gl/gl.h"       // for getbutton, gl_poll, gl_look, gl_pause, gl_wait_press, gl_take_press, key codes
#include "display/screen.h"      // for showline, showhelp
#include "display/figures_line.h"  // for format_figures
#include "fourier/figures.h"     // for compute_map_figures
#include "fourier/synthesis.h"   // for choose_and_load_map, transform_map, scale_and_tile
#include "interact/map.h"        // for calc_plot_map
#include "interact/signs.h"      // for assign_sign, set_sign, unphase_reflection, hit_record
#include "interact/stored.h"     // for store_combination
#include "interact/undo.h"       // for undo_record
#include "permute/ranking.h"     // for rank_run, report_ranking

static bool down(int device) { return getbutton(device) != 0; }

// The place of the reflection among those chosen whose symmetry set (copies and Friedel mates) holds
// record i; -1 when none does.
static int chosen_place(int i) {
  for (int p = 0; p < NOF_PERMUTED; ++p)
    if (permuted[p] % nof_refl_unique == i % nof_refl_unique) return p;
  return -1;
}

void collect_for_permutation(int i) {
  if (NOF_PERMUTED == MAX_PERMUTED) {
    showline("Reached maximum number of permuted reflections.");
    return;
  }
  std::snprintf(line, sizeof line, "% 4d % 4d made (?) and will be permuted.", static_cast<int>(refl[i].h),
                static_cast<int>(refl[i].k));
  showline(line);
  permuted[NOF_PERMUTED++] = i;
}

void collect_press(int x, int y) {
  const int i = hit_record(x, y);
  if (i < 0 || i == nof_refl) return;
  // A copy's signs follow the reflection's, so choosing it again would only repeat every map.
  const int place = chosen_place(i);
  if (place >= 0) {
    const Reflection &r = refl[i], &c = refl[permuted[place]];
    if (permuted[place] == i)
      std::snprintf(line, sizeof line, "% 4d % 4d is chosen already.", static_cast<int>(r.h), static_cast<int>(r.k));
    else
      std::snprintf(line, sizeof line, "% 4d % 4d is a copy of% 4d % 4d, chosen already.", static_cast<int>(r.h),
                    static_cast<int>(r.k), static_cast<int>(c.h), static_cast<int>(c.k));
    showline(line);
    return;
  }
  const bool had_sign = refl[i].phased == 1.0f;
  collect_for_permutation(i);
  unphase_reflection(i);
  if (!had_sign) return;  // the map stays as it is
  char what[UNDO_WHAT_SIZE];
  std::snprintf(what, sizeof what, "% 4d % 4d made (?)", static_cast<int>(refl[i].h), static_cast<int>(refl[i].k));
  undo_record(what);
  calc_plot_map();
}

void toggle_permutation() {
  if (COLLECTING_PERM == 0) {
    COLLECTING_PERM = 1;
    NOF_PERMUTED = 0;
    showhelp();
    return;
  }
  showline("Finished collecting reflections : ");
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    const Reflection &r = refl[permuted[i]];
    std::snprintf(line, sizeof line, "% 4d % 4d, |F|=% 10.2f will be permuted.", static_cast<int>(r.h),
                  static_cast<int>(r.k), std::fabs(r.F));
    showline(line);
  }
  COLLECTING_PERM = 0;
  if (NOF_PERMUTED < 2) {
    showline("Permuting one (or none) reflections ?");
    gl_pause(1);
    return;
  }
  show_perm();
  undo_record("permutation run");
}

// Sign (+1, -1) of chosen reflection i in combination k: bit i set gives -.
static int sign_in(int k, int i) { return (k >> i) & 1 ? -1 : +1; }

// Keeps the figures of the map just made as those of combination k.
static void keep_figures(int k) {
  if (FIGURES_VALID) {
    perm_figures[k] = map_figures;
  } else {
    // A map without figures (no positive maximum): not a number, shown as a dash.
    const float none = std::numeric_limits<float>::quiet_NaN();
    perm_figures[k] = {none, none, none, none, -1, -1, none, 0};
  }
}

// The figures of every combination, from maps that are computed but not drawn; false when ESC
// stops it (the close button and the signals leave the program at once).
static bool compute_all_figures(int n) {
  for (int k = 0; k < n; ++k) {
    gl_look();
    if (gl_take_press({ESCKEY})) return false;
    for (int i = 0; i < NOF_PERMUTED; ++i) set_sign(permuted[i], sign_in(k, i));
    choose_and_load_map();
    transform_map();
    scale_and_tile();
    compute_map_figures();
    keep_figures(k);
  }
  return true;
}

// Gives the chosen reflections the signs of combination k, one message each, and draws the map.
static void show_combination(int k) {
  showline(" ");
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    int r = permuted[i];
    int s = sign_in(k, i);
    std::snprintf(line, sizeof line, "% 4d % 4d  is now (%c).", static_cast<int>(refl[r].h),
                  static_cast<int>(refl[r].k), s > 0 ? '+' : '-');
    showline(line);
    assign_sign(r, s);
  }
  calc_plot_map();
  keep_figures(k);
}

// Leaves the run at ESC: the message, then the wait for its release.
static void exit_permutation() {
  showline("Exit permutation mode.");
  gl_wait_until([] { return !down(ESCKEY); });
}

// The examination prompt after combination k, to_go more to come; false when ESC leaves the run.
static bool examine(int k, int to_go) {
  showline("Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12");
  std::snprintf(line, sizeof line, "%d combinations to go ...", to_go);
  showline(line);
  format_figures(line, sizeof line);
  if (line[0]) showline(line);
  const int key = gl_wait_press({GKEY, BKEY, SPACEKEY, ESCKEY, F1KEY, F1KEY + 1, F1KEY + 2, F1KEY + 3, F1KEY + 4,
                                 F1KEY + 5, F1KEY + 6, F1KEY + 7, F1KEY + 8, F1KEY + 9, F1KEY + 10, F12KEY});
  if (key == ESCKEY) {
    exit_permutation();
    return false;
  }
  if (key == GKEY) {
    perm[k] = 1;
  } else if (key == BKEY) {
    perm[k] = -1;
  }
  // The function key pressed, or else one held down with the key that was pressed.
  for (int n_key = 1; n_key <= 12; ++n_key) {
    if (key == F1KEY + n_key - 1 || down(F1KEY + n_key - 1)) {
      store_combination(n_key);
      break;
    }
  }
  return true;
}

// Shows one line of signs, in the order chosen, for every combination marked with mark.
static void list_marked(int n, int mark) {
  char signs[MAX_PERMUTED + 1];
  for (int k = 0; k < n; ++k) {
    if (perm[k] != mark) continue;
    for (int i = 0; i < NOF_PERMUTED; ++i) signs[i] = sign_in(k, i) > 0 ? '+' : '-';
    signs[NOF_PERMUTED] = '\0';
    showline(signs);
  }
}

static bool any_marked(int n, int mark) {
  for (int k = 0; k < n; ++k)
    if (perm[k] == mark) return true;
  return false;
}

static void review(int n) {
  if (any_marked(n, 1)) {
    showline("Marked GOOD : ");
    list_marked(n, 1);
  }
  if (any_marked(n, -1)) {
    showline("Press <SPACE> to see BADies : ");
    // ESC passes them over.
    const int key = gl_wait_press({SPACEKEY, ESCKEY});
    if (key == SPACEKEY) list_marked(n, -1);
    // Held on, this SPACE would reach the event loop and open a new choice, this ESC leave the program.
    gl_wait_until([key] { return !down(key); });
  }
}

static void clear_marks(int n) {
  for (int k = 0; k < n; ++k) perm[k] = 0;
}

void show_perm() {
  int n = static_cast<int>(std::pow(2.0, NOF_PERMUTED) + 0.1);
  clear_marks(n);
  std::snprintf(line, sizeof line, "% 2d reflections, giving %d combinations.", NOF_PERMUTED, n);
  showline(line);
  if (n > 512) showline("Good luck.");
  showline("Press    M    for a non-stop run.");
  showline("Press    R    for a non-stop slower run.");
  showline("Press <SPACE> for a one-by-one examination");
  showline("Press    O    for one by one, best first.");

  const int way = gl_wait_press({MKEY, RKEY, SPACEKEY, OKEY, ESCKEY});
  if (way == ESCKEY) {
    exit_permutation();
    return;
  }
  bool ordered = false;
  if (way == MKEY) {
    MOVIE = 1;
    WAIT = 0;
  } else if (way == RKEY) {
    MOVIE = 1;
    WAIT = 1;
  } else {
    MOVIE = 0;
    ordered = way == OKEY;
  }
  clear_marks(n);
  if (ordered) {
    if (!compute_all_figures(n)) {
      // The table holds the signs of a map never drawn: the chosen reflections lose them again.
      for (int i = 0; i < NOF_PERMUTED; ++i) unphase_reflection(permuted[i]);
      calc_plot_map();
      exit_permutation();
      return;
    }
    rank_run(n);
  }

  for (int step = 0; step < n; ++step) {
    const int k = ordered ? ranking_order[step] : step;
    show_combination(k);
    if (MOVIE == 1 && WAIT == 1) gl_pause(1);
    gl_poll();  // shows the maps in the window at the display's rate, and takes an ESC between maps
    const bool escaped = gl_take_press({ESCKEY}) || down(ESCKEY);
    if (escaped) exit_permutation();
    if (escaped || (MOVIE == 0 && !examine(k, n - step - 1))) {
      // Every map of a run best first was computed before it began: its ranking is complete.
      if (ordered) report_ranking(n);
      return;
    }
  }

  if (MOVIE == 0) review(n);
  if (!ordered) rank_run(n);
  report_ranking(n);

  for (int i = 0; i < NOF_PERMUTED; ++i) unphase_reflection(permuted[i]);
  calc_plot_map();
  showline(" ");
  showline("All permutation assignments cleared.");
  showline(" ");
}
