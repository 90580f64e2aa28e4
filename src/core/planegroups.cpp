// Plane groups (placeholder until the real implementation lands).
#include "core/planegroups.h"
const char *origin_note[18];
void fill_group_table() {}
void expand_to_p1() {}
