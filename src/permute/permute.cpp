// Permutation (placeholder until the real implementation lands).
#include "permute/permute.h"
void toggle_permutation() {}
void collect_for_permutation(int) {}
void show_perm() {}
