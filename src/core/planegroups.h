// The plane groups: their real-space operators and names, and what follows from them for this program:
// the reciprocal operators with their sign rules, the origin shifts, the origin notes, the expansion to p1.
#pragma once

// One plane group as the program uses it: International Tables number, name, whether the cell is
// centred, and its operators (x, y) -> R (x, y) + t in the standard setting, t in halves of the cell
// edges, the identity first. For the groups with a centre of symmetry the other operators come in the
// order of the copies the expansion makes (the order of the group table).
struct PlaneGroupSetting {
  int number;
  const char *name;
  bool centred;  // the cell has the centring translation (1/2, 1/2)
  int nops;
  struct Operator {
    int r[2][2];
    int t[2];
  } ops[12];
};
// The setting of plane group number (1..17), or nullptr.
const PlaneGroupSetting *plane_group_setting(int number);
// "p2", "pmg", ... for 1..17, "?" otherwise.
const char *plane_group_name(int number);

// Origin-fixing note of each plane group (nullptr for the groups without operators).
extern const char *origin_note[18];

// Fills the plane-group table `group` from the settings: for the groups with a centre of symmetry at
// the origin, each operator after the identity as the index matrix that takes (h, k) to its copy and the
// sign code of that copy; the other groups have no operators, so the program takes no data in them.
void fill_group_table();

// The half-cell shifts of the origin (tx/2, ty/2), tx and ty 0 or 1, that plane group pg allows: those
// that move the origin onto a point of the same symmetry, so that the signs of one structure can also
// be those of the shifted one. (0, 0) first, then of (1, 0), (0, 1), (1, 1) the allowed ones, in that
// order; returns their number.
int origin_shifts(int pg, int shifts[4][2]);

// Whether the sign of (h, k) changes when the origin moves by the half-cell shift: (-1)^(tx h + ty k).
inline bool shift_changes_sign(const int shift[2], int h, int k) { return ((shift[0] * h + shift[1] * k) & 1) != 0; }

// True when the reflection (h, k) is systematically absent in plane group pg (needs the group table):
// an operator takes it onto itself, or onto its Friedel mate, with a sign change, so its F vanishes
// (pmg h 0 with h odd; pgg and p4g h 0 and 0 k odd); in cmm, whose cell is centred, h + k odd.
bool systematically_absent(int pg, int h, int k);

// Expands the reflections as read to the whole reciprocal plane and sets up the F(000) record.
void expand_to_p1();
