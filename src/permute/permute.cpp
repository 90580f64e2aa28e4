// Permutation mode: choosing up to twelve reflections, then showing the map of every combination of their signs.
#include "permute/permute.h"
#include <chrono>                // for std::chrono::steady_clock, the pace of the progress row
#include <cmath>                 // for pow, fabs
#include <cstdio>                // for snprintf
#include <limits>                // for std::numeric_limits
#include "core/leave.h"          // for leave_asked
#include "core/state.h"          // for COLLECTING_PERM, NOF_PERMUTED, permuted, perm, MOVIE, WAIT, refl, LINE_SIZE
#include "display/gl/gl.h"       // for getbutton, gl_poll, gl_look, gl_show, gl_pause, gl_wait_press, gl_take_press, key codes
#include "display/header.h"      // for draw_header
#include "display/lattice.h"     // for draw_chosen_marks, remove_chosen_marks
#include "display/screen.h"      // for showline, showhelp
#include "display/figures_line.h"  // for format_figures
#include "fourier/figures.h"     // for compute_map_figures
#include "fourier/synthesis.h"   // for choose_and_load_map, transform_map, scale_and_tile
#include "interact/check.h"      // for check_key, check_press
#include "interact/map.h"        // for calc_plot_map
#include "interact/pictures/pictures.h"  // for toggle_peaks, toggle_shading
#include "interact/signs.h"      // for assign_sign, set_sign, unphase_reflection, hit_record
#include "interact/stored.h"     // for store_combination
#include "interact/undo.h"       // for undo_record
#include "output/pages/window_png.h"  // for write_window_png
#include "permute/ranking.h"     // for rank_run, class_leaders, twins_ranked, report_ranking

static bool down(int device) { return getbutton(device) != 0; }

// The place of the reflection among those chosen whose symmetry set (copies and Friedel mates) holds
// record i; -1 when none does.
static int chosen_place(int i) {
  for (int p = 0; p < NOF_PERMUTED; ++p)
    if (permuted[p] % nof_refl_unique == i % nof_refl_unique) return p;
  return -1;
}

// The header band's permutation row: the text, drawn at once.
static void set_note(const char *note) {
  std::snprintf(perm_note, sizeof perm_note, "%s", note);
  draw_header();
}

static void note_chosen() {
  char note[PERM_NOTE_SIZE];
  std::snprintf(note, sizeof note, "chosen %d of %d", NOF_PERMUTED, MAX_PERMUTED);
  set_note(note);
}

// The line that names chosen record i, when it is chosen and when the choice closes.
static void show_will_be_permuted(int i) {
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "% 4d % 4d, |F|=% 10.2f will be permuted.", static_cast<int>(refl[i].h),
                static_cast<int>(refl[i].k), std::fabs(refl[i].F));
  showline(message);
}

// The end of permutation mode: the chosen reflections no longer ringed, the permutation row empty.
static void end_of_permutation() {
  remove_chosen_marks();
  set_note("");
}

void collect_for_permutation(int i) {
  if (NOF_PERMUTED == MAX_PERMUTED) {
    showline("Reached maximum number of permuted reflections.");
    return;
  }
  show_will_be_permuted(i);
  permuted[NOF_PERMUTED++] = i;
  draw_chosen_marks();
  note_chosen();
}

void collect_press(int x, int y) {
  const int i = hit_record(x, y);
  if (i < 0 || i == nof_refl) return;
  // A copy's signs follow the reflection's, so choosing it again would only repeat every map.
  const int place = chosen_place(i);
  if (place >= 0) {
    const Reflection &r = refl[i], &c = refl[permuted[place]];
    char message[LINE_SIZE];
    if (permuted[place] == i)
      std::snprintf(message, sizeof message, "% 4d % 4d is chosen already.", static_cast<int>(r.h),
                    static_cast<int>(r.k));
    else
      std::snprintf(message, sizeof message, "% 4d % 4d is a copy of% 4d % 4d, chosen already.",
                    static_cast<int>(r.h), static_cast<int>(r.k), static_cast<int>(c.h), static_cast<int>(c.k));
    showline(message);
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
    CHOSEN_MARKS = 1;
    note_chosen();
    showhelp();
    return;
  }
  showline("Finished collecting reflections : ");
  for (int i = 0; i < NOF_PERMUTED; ++i) show_will_be_permuted(permuted[i]);
  COLLECTING_PERM = 0;
  if (NOF_PERMUTED < 2) {
    showline("Permuting one (or none) reflections ?");
    end_of_permutation();
    gl_pause(1);
    return;
  }
  show_perm();
  end_of_permutation();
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

// A long computation's look at the window, at most every 0.1 s: the header band's permutation row
// says how far it is ("maps 250 of 1024"), the window answers, and an ESC press stops the work (false).
// Inside the ranking, whose other thread must stop first, a request to leave stops it too (the ranking
// then leaves); elsewhere the program leaves at once.
static bool progress(const char *what, int done, int count, bool threaded) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point shown;
  const Clock::time_point now = Clock::now();
  if (done > 1 && done < count && now - shown < std::chrono::milliseconds(100)) return true;
  shown = now;
  char note[PERM_NOTE_SIZE];
  std::snprintf(note, sizeof note, "%s %d of %d", what, done, count);
  set_note(note);
  gl_show();
  if (!threaded) {
    gl_look();
  } else {
    gl_glance();
    if (leave_asked()) return false;
  }
  return !gl_take_press({ESCKEY});
}

// The figures of the map of every leader of a class of origin twins (rank_combinations gives them to
// the twins), from maps that are computed but not drawn; false when ESC stops it (the close button
// and the signals leave the program at once).
static bool compute_all_figures(const int *leaders, int count) {
  for (int j = 0; j < count; ++j) {
    if (!progress("maps", j, count, false)) return false;
    const int k = leaders[j];
    for (int i = 0; i < NOF_PERMUTED; ++i) set_sign(permuted[i], sign_in(k, i));
    choose_and_load_map();
    transform_map();
    scale_and_tile();
    compute_map_figures();
    keep_figures(k);
    FIGURES_VALID = 0;  // they are not those of the map on the screen, which the band shows
  }
  return true;
}

// The ranking of the combinations 0 .. n-1 with the progress row; false when ESC stopped it.
static bool rank_with_progress(int n) {
  const bool ranked = rank_run(n, [](int done, int count) { return progress("ranking", done, count, true); });
  if (!ranked) showline("Ranking stopped.");
  return ranked;
}

// Gives the chosen reflections the signs of combination k, one message each, and draws the map.
static void show_combination(int k) {
  showline(" ");
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    int r = permuted[i];
    int s = sign_in(k, i);
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "% 4d % 4d  is now (%c).", static_cast<int>(refl[r].h),
                  static_cast<int>(refl[r].k), s > 0 ? '+' : '-');
    showline(message);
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

// The examination prompt after combination k, to_go more to come, with its rank and score when the
// run is ranked; false when ESC leaves the run.
static bool examine(int k, int to_go, bool ranked) {
  showline("Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12");
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "%d combinations to go ...", to_go);
  showline(message);
  format_figures(message, sizeof message);
  if (message[0]) showline(message);
  if (ranked) {
    char score[16];
    std::snprintf(score, sizeof score, "%.3f", static_cast<double>(perm_extended[k].figure));
    std::snprintf(message, sizeof message, "rank %d  score %s  x%d", ranking_rank[k], score, twins_ranked(k));
    showline(message);
  }
  // The keys that look at the map (peaks, shading, the window's picture, the check of the signs) act
  // on the map of the combination and the prompt waits on.
  int key;
  for (;;) {
    key = gl_wait_press({GKEY, BKEY, SPACEKEY, ESCKEY, F1KEY, F1KEY + 1, F1KEY + 2, F1KEY + 3, F1KEY + 4,
                         F1KEY + 5, F1KEY + 6, F1KEY + 7, F1KEY + 8, F1KEY + 9, F1KEY + 10, F12KEY, AKEY, DKEY,
                         WKEY, KKEY});
    if (key == AKEY) {
      toggle_peaks();
    } else if (key == DKEY) {
      toggle_shading();
    } else if (key == WKEY) {
      write_window_png();
    } else if (key == KKEY) {
      // Only the count: the later steps of K ring signs or replace them, which would leave the run.
      check_press(0);
      check_key();
    } else {
      break;
    }
  }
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
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "% 2d reflections, giving %d combinations.", NOF_PERMUTED, n);
  showline(message);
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
    static int leaders[MAX_COMBINATIONS];
    const int count = class_leaders(n, leaders);
    if (count < n) {
      char message[LINE_SIZE];
      std::snprintf(message, sizeof message, "%d maps to compute (%d origin twins each).", count, n / count);
      showline(message);
    }
    if (!compute_all_figures(leaders, count) || !rank_with_progress(n)) {
      exit_permutation();
      // The table holds the signs of a map never drawn: the chosen reflections lose them again.
      for (int i = 0; i < NOF_PERMUTED; ++i) unphase_reflection(permuted[i]);
      calc_plot_map();
      return;
    }
  }

  for (int step = 0; step < n; ++step) {
    const int k = ordered ? ranking_order[step] : step;
    // The band's note is drawn with the map: where the run stands, in O the map's rank and score.
    if (ordered)
      std::snprintf(perm_note, sizeof perm_note, "rank %d  score %.3f", ranking_rank[k],
                    static_cast<double>(perm_extended[k].figure));
    else
      std::snprintf(perm_note, sizeof perm_note, "map %d of %d", step + 1, n);
    show_combination(k);
    if (MOVIE == 1 && WAIT == 1) gl_pause(1);
    gl_poll();  // shows the maps in the window at the display's rate, and takes an ESC between maps
    const bool escaped = gl_take_press({ESCKEY}) || down(ESCKEY);
    if (escaped) exit_permutation();
    if (escaped || (MOVIE == 0 && !examine(k, n - step - 1, ordered))) {
      // The maps seen are ranked and written: every map of a run best first was computed before it
      // began, the others up to the one on the screen.
      const int seen = ordered ? n : step + 1;
      if (ordered || rank_with_progress(seen)) report_ranking(seen, n);
      return;
    }
  }

  if (MOVIE == 0) review(n);
  if (ordered || rank_with_progress(n)) report_ranking(n, n);

  for (int i = 0; i < NOF_PERMUTED; ++i) unphase_reflection(permuted[i]);
  calc_plot_map();
  showline(" ");
  showline("All permutation assignments cleared.");
  showline(" ");
}
