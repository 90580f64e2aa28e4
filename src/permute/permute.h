// Permutation mode: choosing up to twelve reflections and running through their sign combinations.
#pragma once

// SPACE in the event loop: opens or closes the choice (closing may run the permutation).
void toggle_permutation();
// A middle click on record i while the choice is open.
void collect_for_permutation(int i);
// A middle click at window position (x, y) of the lattice panel while the choice is open: the reflection
// there is chosen and loses its sign, and the map is drawn again.
void collect_press(int x, int y);
// Runs through all sign combinations of the chosen reflections.
void show_perm();
