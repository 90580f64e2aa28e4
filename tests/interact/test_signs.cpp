// Sign assignment over whole symmetry sets, and taking signs away.
#include <gtest/gtest.h>
#include <cmath>                 // for fabs
#include <string>                // for std::string
#include <vector>                // for std::vector
#include "core/planegroups.h"    // for fill_group_table, expand_to_p1
#include "core/state.h"          // for refl, nof_refl, nof_refl_unique, plane_group
#include "support/fresh_state.h" // for fresh_headless_state
#include "interact/signs.h"      // for assign_sign, unphase_reflection

// Fills the table with the given reflections (h, k) of amplitude 10, 20, ... and expands it.
static void make_table(int pg, const std::vector<std::pair<int, int>> &hk) {
  fresh_headless_state();
  fill_group_table();
  plane_group = pg;
  nof_refl_unique = nof_refl = static_cast<int>(hk.size());
  for (size_t i = 0; i < hk.size(); ++i) {
    refl[i].h = static_cast<float>(hk[i].first);
    refl[i].k = static_cast<float>(hk[i].second);
    refl[i].F = 10.0f * static_cast<float>(i + 1);
    refl[i].sym_sign = 1.0f;
  }
  expand_to_p1();
}

// Signs of the symmetry set of unique reflection u, block by block, as '+', '-' or '?'.
static std::string set_signs(int u) {
  std::string s;
  for (int j = 0; j <= group[plane_group][0]; ++j) {
    const Reflection &r = refl[u + j * nof_refl_unique];
    s += r.phased != 1.0f ? '?' : r.F > 0 ? '+' : '-';
  }
  return s;
}

struct SignCase {
  const char *name;
  int pg;
  std::vector<std::pair<int, int>> hk;
  int clicked;           // record clicked
  int sign;              // +1 or -1
  const char *expected;  // signs of the clicked record's set, block 0 first
};

TEST(AssignSign, ClickedCopyGetsTheSignAndTheSetFollowsItsOperators) {
  const SignCase cases[] = {
      // pmg: copies of (1, 2) by operators 2 and 3 carry -1; clicking (-1, 2) (block 2) makes it +.
      {"pmg copy", 7, {{1, 2}, {2, 1}}, 2 * 2 + 0, +1, "--++"},
      {"pmg as read", 7, {{1, 2}, {2, 1}}, 0, -1, "--++"},
      // (2, 1) in pmg: every copy has +1.
      {"pmg even h", 7, {{1, 2}, {2, 1}}, 3 * 2 + 1, -1, "----"},
      // pgg: (1, 2) has h + k odd, so operators 2 and 3 flip.
      {"pgg copy", 8, {{1, 2}, {1, 1}}, 3 * 2 + 0, -1, "++--"},
      {"pgg h+k even", 8, {{1, 2}, {1, 1}}, 2 * 2 + 1, +1, "++++"},
      // p4g: the copy (k, h) of (2, 1) (operator 3) carries -1.
      {"p4g copy k,h", 12, {{2, 1}}, 3, +1, "---++++-"},
      {"p2 Friedel mate", 2, {{1, 2}, {3, -1}}, 1 * 2 + 1, -1, "--"},
  };
  for (const SignCase &c : cases) {
    SCOPED_TRACE(c.name);
    make_table(c.pg, c.hk);
    assign_sign(c.clicked, c.sign);
    const Reflection &clicked = refl[c.clicked];
    EXPECT_EQ(clicked.F, c.sign * 10.0f * static_cast<float>(c.clicked % nof_refl_unique + 1));
    EXPECT_EQ(set_signs(c.clicked % nof_refl_unique), c.expected);
    // Other reflections keep their state.
    for (int u = 0; u < nof_refl_unique; ++u) {
      if (u == c.clicked % nof_refl_unique) continue;
      EXPECT_EQ(set_signs(u).find_first_not_of('?'), std::string::npos);
    }
  }
}

TEST(AssignSign, WithoutOperatorsOnlyTheClickedRecordChanges) {
  fresh_headless_state();
  plane_group = 1;  // p1: no operators in the table
  nof_refl_unique = nof_refl = 2;
  refl[0] = {1, 0, 5, 0, 0, 0, 0, 0, 0, 1};
  refl[1] = {0, 1, 7, 0, 0, 0, 0, 0, 0, 1};
  assign_sign(1, -1);
  EXPECT_EQ(refl[1].F, -7.0f);
  EXPECT_EQ(refl[1].phased, 1.0f);
  EXPECT_EQ(refl[0].phased, 0.0f);
}

TEST(AssignSign, ResignKeepsTheAmplitudeAndUnphaseKeepsTheSign) {
  make_table(7, {{1, 2}, {2, 1}});
  assign_sign(4, -1);  // (-1, 2): the set becomes ++--
  assign_sign(4, +1);  // and back
  EXPECT_EQ(set_signs(0), "--++");
  EXPECT_EQ(std::fabs(refl[0].F), 10.0f);
  unphase_reflection(6);  // (1, -2), the last copy of the same set
  EXPECT_EQ(set_signs(0), "????");
  // The sign stays in F, unused until the next assignment.
  EXPECT_EQ(refl[0].F, -10.0f);
  EXPECT_EQ(refl[6].F, 10.0f);
  EXPECT_EQ(known_phases(), 0);
}
