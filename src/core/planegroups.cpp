// The plane-group operators with their sign rules, the origin notes, and the expansion to p1.
#include "core/planegroups.h"
#include <cstring>             // for memcpy, memset
#include "core/state.h"        // for refl, group, plane_group, nof_refl
#include "core/fail.h"         // for showline, fatal

const char *origin_note[18] = {
    nullptr,
    nullptr,
    "Origin fixing in p2 : oe-oo, eo-oo, or eo-oe",
    nullptr,
    nullptr,
    nullptr,
    "Origin fixing in pmm : oe-oo, eo-oo, or eo-oe",
    "Origin fixing in pmg : oe-oo, eo-oo, or eo-oe",
    "Origin fixing in pgg : oe-oo, eo-oo, or eo-oe",
    "Origin fixing in cmm : oo",
    "Origin fixing in p4 : eo, oe",
    "Origin fixing in p4m : eo(oe)",
    "Origin fixing in p4g : eo(oe) ",
    nullptr,
    nullptr,
    nullptr,
    "Origin is fixed in p6. ",
    "Origin is fixed in p6m.",
};

namespace {

// One group's entry: operator count, then (a, b, c, d, shift_code) per operator; the rest is zero.
struct GroupEntry {
  int number;
  int ops[80];
};

// Sign codes: 1 keeps the sign, 2 flips it for odd h, 3 flips it for odd h + k.
const GroupEntry group_entries[] = {
    {2, {1, -1, 0, 0, -1, 1}},
    {6, {3, 1, 0, 0, -1, 1, -1, 0, 0, 1, 1, -1, 0, 0, -1, 1}},
    {7, {3, -1, 0, 0, -1, 1, -1, 0, 0, 1, 2, 1, 0, 0, -1, 2}},
    {8, {3, -1, 0, 0, -1, 1, -1, 0, 0, 1, 3, 1, 0, 0, -1, 3}},
    {9, {3, 1, 0, 0, -1, 1, -1, 0, 0, 1, 1, -1, 0, 0, -1, 1}},
    {10, {3, 0, -1, 1, 0, 1, 0, 1, -1, 0, 1, -1, 0, 0, -1, 1}},
    {11, {7, 0, -1, 1, 0, 1, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 0, -1, -1, 0, 1,
          -1, 0, 0, 1, 1, 1, 0, 0, -1, 1, -1, 0, 0, -1, 1}},
    {12, {7, 0, -1, 1, 0, 1, 0, 1, -1, 0, 1, 0, 1, 1, 0, 3, 0, -1, -1, 0, 3,
          -1, 0, 0, 1, 3, 1, 0, 0, -1, 3, -1, 0, 0, -1, 1}},
    {16, {5, 0, 1, -1, -1, 1, -1, -1, 1, 0, 1, -1, 0, 0, -1, 1, 0, -1, 1, 1, 1, 1, 1, -1, 0, 1}},
    {17, {11, 0, 1, -1, -1, 1, -1, -1, 1, 0, 1, -1, 0, 0, -1, 1, 0, -1, 1, 1, 1, 1, 1, -1, 0, 1,
          0, 1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, -1, -1, 1, 0, -1, -1, 0, 1, 1, 1, 0, -1, 1,
          -1, 0, 1, 1, 1}},
};

// Phase factor of the copy made from (h, k) under the given sign code.
float sign_of_copy(int code, int h, int k) {
  if (code == 2 && h % 2 != 0) return -1.0f;
  if (code == 3 && (h + k) % 2 != 0) return -1.0f;
  return 1.0f;
}

// cmm is indexed on its centred cell (as the MTZ conversion writes it, and as its origin note assumes);
// the table holds the operators of the point part, not the centring (x + 1/2, y + 1/2).
constexpr int CENTRED_GROUP = 9;

}  // namespace

bool systematically_absent(int pg, int h, int k) {
  if (pg == CENTRED_GROUP && (h + k) % 2 != 0) return true;
  const int *ops = group[pg];
  for (int j = 0; j < ops[0]; ++j) {
    const int *op = ops + 1 + 5 * j;
    const int h2 = op[0] * h + op[1] * k, k2 = op[2] * h + op[3] * k;
    const bool itself = (h2 == h && k2 == k) || (h2 == -h && k2 == -k);
    if (itself && sign_of_copy(op[4], h, k) < 0) return true;
  }
  return false;
}

bool origin_shift_allowed(int pg, int tx, int ty) {
  // Every operator R must keep the parity of tx h + ty k, so that a copy changes sign with the reflection
  // it came from (enough to check on (1, 0) and (0, 1)).
  const auto parity = [tx, ty](int h, int k) { return (tx * h + ty * k) & 1; };
  const int *ops = group[pg];
  for (int j = 0; j < ops[0]; ++j) {
    const int *op = ops + 1 + 5 * j;
    if (parity(op[0], op[2]) != parity(1, 0) || parity(op[1], op[3]) != parity(0, 1)) return false;
  }
  return true;
}

void fill_group_table() {
  std::memset(group, 0, sizeof group);
  for (const GroupEntry &entry : group_entries) std::memcpy(group[entry.number], entry.ops, sizeof entry.ops);
}

void expand_to_p1() {
  const int *ops = group[plane_group];
  const int m = ops[0];
  if (m == 0) fatal("Unknown plane group. Aborting.");
  showline(origin_note[plane_group]);
  showline("Expanding data to p1.");

  const int n = nof_refl;
  for (int j = 1; j <= m; ++j) {
    const int *op = ops + 1 + 5 * (j - 1);
    for (int i = 0; i < n; ++i) {
      // The reader has bounded the indices, so the conversions are safe.
      const int hi = static_cast<int>(refl[i].h);
      const int ki = static_cast<int>(refl[i].k);
      Reflection &copy = refl[j * n + i];
      copy.h = static_cast<float>(op[0] * hi + op[1] * ki);
      copy.k = static_cast<float>(op[2] * hi + op[3] * ki);
      copy.F = refl[i].F;
      copy.sigF = refl[i].sigF;
      copy.sym_sign = sign_of_copy(op[4], hi, ki);
    }
  }
  nof_refl = (m + 1) * n;
  refl[nof_refl].h = 0.0f;
  refl[nof_refl].k = 0.0f;
  refl[nof_refl].F = 0.0f;
}
