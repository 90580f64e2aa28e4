// The plane groups' real-space operators and names, the reciprocal operators, sign rules and origin
// shifts that follow from them, the origin notes, and the expansion to p1.
#include "core/planegroups.h"
#include <cstring>             // for memset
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

// Rotation parts, named by where they take (x, y).
#define ID {{1, 0}, {0, 1}}
#define INV {{-1, 0}, {0, -1}}
#define MX {{-1, 0}, {0, 1}}   // (-x, y)
#define MY {{1, 0}, {0, -1}}   // (x, -y)
#define R4 {{0, -1}, {1, 0}}   // (-y, x)
#define R4I {{0, 1}, {-1, 0}}  // (y, -x)
#define DG {{0, 1}, {1, 0}}    // (y, x)
#define DGI {{0, -1}, {-1, 0}} // (-y, -x)
#define R3 {{0, -1}, {1, -1}}  // (-y, x-y)
#define R3I {{-1, 1}, {-1, 0}} // (-x+y, -x)
#define R6 {{1, -1}, {1, 0}}   // (x-y, x)
#define R6I {{0, 1}, {-1, 1}}  // (y, -x+y)
#define M1 {{-1, 1}, {0, 1}}   // (-x+y, y)
#define M2 {{1, 0}, {1, -1}}   // (x, x-y)
#define M3 {{1, -1}, {0, -1}}  // (x-y, -y)
#define M4 {{-1, 0}, {-1, 1}}  // (-x, -x+y)
// The standard settings of International Tables for Crystallography, Vol. A. cmm is indexed on its
// centred cell (as the MTZ conversion writes it, and as its origin note assumes); its operators are
// those of the point part, without the centring (x + 1/2, y + 1/2).
const PlaneGroupSetting SETTINGS[] = {
    {1, "p1", false, 1, {{ID, {0, 0}}}},
    {2, "p2", false, 2, {{ID, {0, 0}}, {INV, {0, 0}}}},
    {3, "pm", false, 2, {{ID, {0, 0}}, {MX, {0, 0}}}},
    {4, "pg", false, 2, {{ID, {0, 0}}, {MX, {0, 1}}}},
    {5, "cm", true, 2, {{ID, {0, 0}}, {MX, {0, 0}}}},
    {6, "pmm", false, 4, {{ID, {0, 0}}, {MY, {0, 0}}, {MX, {0, 0}}, {INV, {0, 0}}}},
    {7, "pmg", false, 4, {{ID, {0, 0}}, {INV, {0, 0}}, {MX, {1, 0}}, {MY, {1, 0}}}},
    {8, "pgg", false, 4, {{ID, {0, 0}}, {INV, {0, 0}}, {MX, {1, 1}}, {MY, {1, 1}}}},
    {9, "cmm", true, 4, {{ID, {0, 0}}, {MY, {0, 0}}, {MX, {0, 0}}, {INV, {0, 0}}}},
    {10, "p4", false, 4, {{ID, {0, 0}}, {R4, {0, 0}}, {R4I, {0, 0}}, {INV, {0, 0}}}},
    {11, "p4m", false, 8,
     {{ID, {0, 0}}, {R4, {0, 0}}, {R4I, {0, 0}}, {DG, {0, 0}}, {DGI, {0, 0}}, {MX, {0, 0}}, {MY, {0, 0}},
      {INV, {0, 0}}}},
    {12, "p4g", false, 8,
     {{ID, {0, 0}}, {R4, {0, 0}}, {R4I, {0, 0}}, {DG, {1, 1}}, {DGI, {1, 1}}, {MX, {1, 1}}, {MY, {1, 1}},
      {INV, {0, 0}}}},
    {13, "p3", false, 3, {{ID, {0, 0}}, {R3, {0, 0}}, {R3I, {0, 0}}}},
    {14, "p3m1", false, 6, {{ID, {0, 0}}, {R3, {0, 0}}, {R3I, {0, 0}}, {DGI, {0, 0}}, {M1, {0, 0}}, {M2, {0, 0}}}},
    {15, "p31m", false, 6, {{ID, {0, 0}}, {R3, {0, 0}}, {R3I, {0, 0}}, {DG, {0, 0}}, {M3, {0, 0}}, {M4, {0, 0}}}},
    {16, "p6", false, 6, {{ID, {0, 0}}, {R3I, {0, 0}}, {R3, {0, 0}}, {INV, {0, 0}}, {R6, {0, 0}}, {R6I, {0, 0}}}},
    {17, "p6m", false, 12,
     {{ID, {0, 0}}, {R3I, {0, 0}}, {R3, {0, 0}}, {INV, {0, 0}}, {R6, {0, 0}}, {R6I, {0, 0}}, {DG, {0, 0}},
      {M4, {0, 0}}, {M3, {0, 0}}, {DGI, {0, 0}}, {M2, {0, 0}}, {M1, {0, 0}}}},
};
#undef ID
#undef INV
#undef MX
#undef MY
#undef R4
#undef R4I
#undef DG
#undef DGI
#undef R3
#undef R3I
#undef R6
#undef R6I
#undef M1
#undef M2
#undef M3
#undef M4

// Whether the group has a centre of symmetry at the origin: only then are its structure factors real.
bool centrosymmetric(const PlaneGroupSetting &s) {
  for (int j = 0; j < s.nops; ++j) {
    const PlaneGroupSetting::Operator &op = s.ops[j];
    if (op.r[0][0] == -1 && op.r[0][1] == 0 && op.r[1][0] == 0 && op.r[1][1] == -1 && op.t[0] == 0 && op.t[1] == 0)
      return true;
  }
  return false;
}

// Phase factor of the copy made from (h, k) under the given sign code.
float sign_of_copy(int code, int h, int k) {
  if (code == 2 && h % 2 != 0) return -1.0f;
  if (code == 3 && (h + k) % 2 != 0) return -1.0f;
  return 1.0f;
}

}  // namespace

const PlaneGroupSetting *plane_group_setting(int number) {
  for (const PlaneGroupSetting &s : SETTINGS)
    if (s.number == number) return &s;
  return nullptr;
}

const char *plane_group_name(int number) {
  const PlaneGroupSetting *s = plane_group_setting(number);
  return s ? s->name : "?";
}

void fill_group_table() {
  std::memset(group, 0, sizeof group);
  for (const PlaneGroupSetting &s : SETTINGS) {
    if (!centrosymmetric(s)) continue;
    int *entry = group[s.number];
    entry[0] = s.nops - 1;
    for (int j = 1; j < s.nops; ++j) {
      const PlaneGroupSetting::Operator &op = s.ops[j];
      // rho(R x + t) = rho(x) gives F(h R^-1) = F(h) exp(2 pi i h R^-1 t): the copy of (h, k) is the row
      // (h, k) R^-1, and its sign factor is (-1)^(h . R^-1 t) with t in halves. R^-1 is the adjugate
      // over the determinant, which is 1 or -1.
      const int det = op.r[0][0] * op.r[1][1] - op.r[0][1] * op.r[1][0];
      const int inv[2][2] = {{op.r[1][1] * det, -op.r[0][1] * det}, {-op.r[1][0] * det, op.r[0][0] * det}};
      int *out = entry + 1 + 5 * (j - 1);
      out[0] = inv[0][0];
      out[1] = inv[1][0];
      out[2] = inv[0][1];
      out[3] = inv[1][1];
      const bool h_odd = (inv[0][0] * op.t[0] + inv[0][1] * op.t[1]) & 1;
      const bool k_odd = (inv[1][0] * op.t[0] + inv[1][1] * op.t[1]) & 1;
      // In the groups with a centre no operator gives the rule "k odd" alone, so three codes do.
      out[4] = !h_odd ? 1 : !k_odd ? 2 : 3;
    }
  }
}

int origin_shifts(int pg, int shifts[4][2]) {
  static const int half_cells[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const PlaneGroupSetting *s = plane_group_setting(pg);
  int n = 0;
  for (const auto &t : half_cells) {
    // The shifted origin has the same symmetry when every operator moves it by a lattice vector:
    // (R - 1) t whole, that is R t - t even in halves.
    bool kept = true;
    for (int j = 0; s && j < s->nops; ++j) {
      const auto &r = s->ops[j].r;
      kept = kept && ((r[0][0] - 1) * t[0] + r[0][1] * t[1]) % 2 == 0 && (r[1][0] * t[0] + (r[1][1] - 1) * t[1]) % 2 == 0;
    }
    if (kept) {
      shifts[n][0] = t[0];
      shifts[n][1] = t[1];
      ++n;
    }
  }
  return n;
}

bool systematically_absent(int pg, int h, int k) {
  const int *ops = group[pg];
  // A centred group with signs is indexed on its centred cell.
  if (ops[0] > 0 && plane_group_setting(pg)->centred && (h + k) % 2 != 0) return true;
  for (int j = 0; j < ops[0]; ++j) {
    const int *op = ops + 1 + 5 * j;
    const int h2 = op[0] * h + op[1] * k, k2 = op[2] * h + op[3] * k;
    const bool itself = (h2 == h && k2 == k) || (h2 == -h && k2 == -k);
    if (itself && sign_of_copy(op[4], h, k) < 0) return true;
  }
  return false;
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
