// The plane-group operators with their sign rules, the origin notes, and the expansion to p1.
#pragma once

// Origin-fixing note of each plane group (nullptr for the groups without operators).
extern const char *origin_note[18];

// True when moving the origin by half a cell, (tx/2, ty/2) with tx, ty 0 or 1, keeps the plane group's
// sign rules (needs the group table): the origin stays on a point of the same symmetry, and the signs
// change as (-1)^(tx h + ty k). The origins of one structure that the group allows are these shifts.
bool origin_shift_allowed(int pg, int tx, int ty);

// Fills the plane-group table `group`.
void fill_group_table();

// True when the reflection (h, k) is systematically absent in plane group pg (needs the group table):
// an operator takes it onto itself, or onto its Friedel mate, with a sign change, so its F vanishes
// (pmg h 0 with h odd; pgg and p4g h 0 and 0 k odd); in cmm, whose cell is centred, h + k odd.
bool systematically_absent(int pg, int h, int k);

// Expands the reflections as read to the whole reciprocal plane and sets up the F(000) record.
void expand_to_p1();
