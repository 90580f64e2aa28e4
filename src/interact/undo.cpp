// Undo and redo: a ring of the table's sign states, one per change of signs or F(000).
#include "interact/undo.h"
#include <cmath>                // for std::fabs, std::signbit
#include <cstdio>               // for snprintf
#include <cstring>              // for memcmp, strncpy
#include "core/state.h"         // for refl, nof_refl, undo_states, undo_first, undo_count, undo_at, LINE_SIZE
#include "display/lattice.h"    // for draw_circles
#include "core/fail.h"        // for showline
#include "interact/map.h"       // for calc_plot_map

namespace {

constexpr unsigned char SIGNED = 1, NEGATIVE = 2;

SignState &state_at(int position) { return undo_states[(undo_first + position) % UNDO_STATES]; }

// The table's signs into s; the description is left alone.
void capture(SignState &s) {
  for (int i = 0; i < nof_refl; ++i)
    s.sign[i] = static_cast<unsigned char>((refl[i].phased == 1.0f ? SIGNED : 0) |
                                           (std::signbit(refl[i].F) ? NEGATIVE : 0));
  s.f000 = refl[nof_refl].F;
}

bool same_as_table(const SignState &s) {
  for (int i = 0; i < nof_refl; ++i) {
    const unsigned char now = static_cast<unsigned char>((refl[i].phased == 1.0f ? SIGNED : 0) |
                                                         (std::signbit(refl[i].F) ? NEGATIVE : 0));
    if (now != s.sign[i]) return false;
  }
  return std::memcmp(&s.f000, &refl[nof_refl].F, sizeof s.f000) == 0;
}

void apply(const SignState &s) {
  for (int i = 0; i < nof_refl; ++i) {
    refl[i].phased = (s.sign[i] & SIGNED) ? 1.0f : 0.0f;
    const float size = std::fabs(refl[i].F);
    refl[i].F = (s.sign[i] & NEGATIVE) ? -size : size;
  }
  refl[nof_refl].F = s.f000;
  draw_circles();
  calc_plot_map();
}

}  // namespace

void undo_reset() {
  undo_first = 0;
  undo_count = 1;
  undo_at = 0;
  capture(undo_states[0]);
  undo_states[0].what[0] = '\0';
}

void undo_record(const char *what) {
  if (undo_count == 0) undo_reset();
  if (same_as_table(state_at(undo_at))) return;
  undo_count = undo_at + 1;
  if (undo_count == UNDO_STATES) {
    undo_first = (undo_first + 1) % UNDO_STATES;
    --undo_count;
    --undo_at;
  }
  ++undo_at;
  ++undo_count;
  SignState &s = state_at(undo_at);
  capture(s);
  std::snprintf(s.what, sizeof s.what, "%s", what);
}

void undo() {
  if (undo_at == 0) {
    showline("Nothing to undo.");
    return;
  }
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Undone: %s.", state_at(undo_at).what);
  --undo_at;
  showline(message);
  apply(state_at(undo_at));
}

void redo() {
  if (undo_at + 1 >= undo_count) {
    showline("Nothing to redo.");
    return;
  }
  ++undo_at;
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Redone: %s.", state_at(undo_at).what);
  showline(message);
  apply(state_at(undo_at));
}
