// The reciprocal-lattice panel: axes and one filled circle per reflection record.
#pragma once

enum class CircleColours { BySign, Unsigned };

int circle_color(int i);
void draw_axes();
void draw_circles();
// Redraws unique reflection u and its symmetry copies with the radius of record r.
void draw_symmetry_set(int u, int r, CircleColours rule);
// Outlines unique reflection u and its symmetry copies (circle size of record r) in the colour, with a
// ring gap pixels outside each circle.
void draw_symmetry_outline(int u, int r, int colour, int gap = 3);
// While CHOSEN_MARKS is set: a ring of the chosen colour around each reflection chosen for permutation
// (and its symmetry copies), and beside the record clicked its place in the choosing order (1 first).
void draw_chosen_marks();
// Takes the marks away (CHOSEN_MARKS cleared): the panel drawn anew.
void remove_chosen_marks();
void clear_lattice_panel();
void grow_circles();
void shrink_circles();
// The start-up drawing: axes and every circle in the unsigned colour.
void draw_lattice_panel();
