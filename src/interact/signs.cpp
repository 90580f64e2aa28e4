// Signs (placeholder until the real implementation lands).
#include "interact/signs.h"
void lattice_press(int, int, int) {}
void assign_sign(int, int) {}
void unphase_reflection(int) {}
