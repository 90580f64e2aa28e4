// Sign hints: the Sigma-2 pairs of the reflection under the cursor and Cochran's probability of its sign.
#include "interact/hints.h"
#include <cerrno>                // for errno
#include <cstdio>                // for snprintf
#include <cstdlib>               // for getenv, strtol
#include "core/state.h"          // for HINTS, hint_record, nof_atoms, refl, E_norm, LINE_SIZE, window_origin_x
#include "display/gl/gl.h"       // for getvaluator, MOUSEX, MOUSEY
#include "display/screen.h"      // for showline
#include "fourier/figures.h"     // for sigma2_pairs, cochran_probability, epsilon_factor, DEFAULT_ATOMS
#include "interact/signs.h"      // for hit_record

constexpr int LISTED_PAIRS = 5;  // pairs shown per reflection, strongest first

// The atom count from TAVELIN_ATOMS, else the default; a bad value is named and the default used.
static int atoms_from_environment() {
  const char *text = std::getenv("TAVELIN_ATOMS");
  if (!text || !*text) return DEFAULT_ATOMS;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1 || n > 100000) {
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "TAVELIN_ATOMS must be 1..100000; %d assumed.", DEFAULT_ATOMS);
    showline(message);
    return DEFAULT_ATOMS;
  }
  return static_cast<int>(n);
}

static char sign_char(int s) { return s > 0 ? '+' : '-'; }

void show_hints(int r) {
  const Reflection &x = refl[r];
  const int h = static_cast<int>(x.h), k = static_cast<int>(x.k);
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Hints for % 4d % 4d, |E|=%5.2f, eps %d :", h, k, E_norm[r],
                epsilon_factor(plane_group, h, k));
  showline(message);
  SigmaPair pairs[LISTED_PAIRS];
  double sum = 0;
  const int found = sigma2_pairs(h, k, pairs, LISTED_PAIRS, &sum);
  if (found == 0) {
    showline("No Sigma-2 pair with both partners signed.");
    return;
  }
  for (int i = 0; i < found && i < LISTED_PAIRS; ++i) {
    const SigmaPair &p = pairs[i];
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "%4d%4d (%c) +%4d%4d (%c): gives (%c) w%5.2f", p.h1, p.k1,
                  sign_char(p.s1), p.h2, p.k2, sign_char(p.s2), sign_char(p.s1 * p.s2), p.w);
    showline(message);
  }
  const double plus = cochran_probability(E_norm[r], sum, nof_atoms);
  const char suggested = plus > 0.5 ? '+' : plus < 0.5 ? '-' : '?';
  std::snprintf(message, sizeof message, "%d pairs, P(+)=%4.2f, %d atoms: suggests (%c)", found, plus, nof_atoms,
                suggested);
  showline(message);
}

// The reflection (not F(000)) under the cursor, or -1.
static int record_under_cursor() {
  const int x = static_cast<int>(getvaluator(MOUSEX) - window_origin_x);
  const int y = static_cast<int>(getvaluator(MOUSEY) - window_origin_y);
  const int r = hit_record(x, y);
  return r >= 0 && r < nof_refl ? r : -1;
}

void toggle_hints() {
  if (HINTS) {
    HINTS = 0;
    showline("Sign hints off.");
    return;
  }
  HINTS = 1;
  nof_atoms = atoms_from_environment();
  showline("Sign hints on: point at a reflection; T: off.");
  hint_record = record_under_cursor();
  if (hint_record >= 0) show_hints(hint_record);
}

void follow_hints() {
  const int r = record_under_cursor();
  if (r < 0 || r == hint_record) return;
  hint_record = r;
  show_hints(r);
}
