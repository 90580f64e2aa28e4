// Giving signs to reflections, taking them away, and changing F(000).
#pragma once
#include "core/state.h"  // for LINE_SIZE

// First record 0 .. nof_refl (F(000) last) whose circle centre lies within the click radius of the
// window position (x, y), or -1.
int hit_record(int x, int y);
// The largest size of F(000) a click on the lattice origin reaches: a thousand steps of a tenth of
// max|F|, far beyond any F(000) of real data, yet a map of it stays finite.
float f000_limit();
// A press inside the reciprocal-lattice panel: action code (103, 102, 101) and window position.
void lattice_press(int action, int x, int y);
// Formats into message (LINE_SIZE bytes) h, k, |F| and d of record i followed by the state, e.g. "made (+)"
// or "is (-)".
void format_reflection(int i, const char *state, char (&message)[LINE_SIZE]);
// Gives record i and its whole symmetry set the sign s (+1, -1) in the table only.
void set_sign(int i, int s);
// Gives record i and its whole symmetry set the sign s (+1, -1) and redraws their circles.
void assign_sign(int i, int s);
// Takes the sign away from record i's whole symmetry set and redraws their circles.
void unphase_reflection(int i);
