// The plane-group operators with their sign rules, the origin notes, and the expansion to p1.
#pragma once

// Origin-fixing note of each plane group (nullptr for the groups without operators).
extern const char *origin_note[18];

// Fills the plane-group table `group`.
void fill_group_table();

// Expands the reflections as read to the whole reciprocal plane and sets up the F(000) record.
void expand_to_p1();
