// Giving signs to reflections, taking them away, and changing F(000).
#pragma once

// A press inside the reciprocal-lattice panel: action code (103, 102, 101) and window position.
void lattice_press(int action, int x, int y);
// The record (F(000) last, at nof_refl) whose click radius holds window point (x, y); -1 when none.
int lattice_hit(int x, int y);
// Gives record i and its whole symmetry set the sign s (+1, -1) and redraws their circles.
void assign_sign(int i, int s);
// Takes the sign away from record i's whole symmetry set and redraws their circles.
void unphase_reflection(int i);
