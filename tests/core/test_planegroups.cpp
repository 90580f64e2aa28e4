// The plane groups' real-space settings and names, the group table and origin shifts derived from them,
// the origin notes and the expansion of the reflections to p1.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1, origin_note, systematically_absent, ...
#include "core/state.h"        // for refl, group, nof_refl, plane_group
#include "core_fixture.h"  // for fresh_headless_state

namespace {

struct Hk {
  int h, k;
};

// Table state with the given reflections as read (F = 10 + i, sigF = 1 + i).
void load(int pg, const std::vector<std::pair<float, float>> &hk) {
  fresh_headless_state();
  fill_group_table();
  plane_group = pg;
  nof_refl = nof_refl_unique = static_cast<int>(hk.size());
  for (size_t i = 0; i < hk.size(); ++i)
    refl[i] = Reflection{hk[i].first, hk[i].second, 10.0f + i, 1.0f + i, 0, 0, 0, 0, 0, 1.0f};
}

// The copy index pairs each operator makes from (h, k), written out as the group table lists them.
std::vector<Hk> copies(int pg, int h, int k) {
  switch (pg) {
    case 2: return {{-h, -k}};
    case 6: case 9: return {{h, -k}, {-h, k}, {-h, -k}};
    case 7: case 8: return {{-h, -k}, {-h, k}, {h, -k}};
    case 10: return {{-k, h}, {k, -h}, {-h, -k}};
    case 11: case 12: return {{-k, h}, {k, -h}, {k, h}, {-k, -h}, {-h, k}, {h, -k}, {-h, -k}};
    case 16: return {{k, -h - k}, {-h - k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}};
    case 17:
      return {{k, -h - k}, {-h - k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}, {k, h},
              {-h - k, k}, {h, -h - k}, {-k, -h}, {h + k, -k}, {-h, h + k}};
    default: return {};
  }
}

}  // namespace

// The group table is derived from the real-space settings; the copies and sign codes below are written
// out by hand from the phase restrictions of the centrosymmetric plane groups in International Tables for
// Crystallography, Vol. A (the symmetry-equivalent reflections and their phase relations), so they hold
// the derivation against an independent source.
TEST(PlaneGroups, OperatorsMapIndicesAsListed) {
  fill_group_table();
  const int h = 3, k = -5;  // no symmetry of its own, so every copy is distinct
  for (int pg = 0; pg <= 17; ++pg) {
    SCOPED_TRACE(pg);
    const std::vector<Hk> expected = copies(pg, h, k);
    ASSERT_EQ(group[pg][0], static_cast<int>(expected.size()));
    for (size_t j = 0; j < expected.size(); ++j) {
      const int *op = &group[pg][1 + 5 * j];
      EXPECT_EQ(op[0] * h + op[1] * k, expected[j].h) << "operator " << j + 1;
      EXPECT_EQ(op[2] * h + op[3] * k, expected[j].k) << "operator " << j + 1;
    }
    for (int i = 1 + 5 * static_cast<int>(expected.size()); i < 80; ++i) EXPECT_EQ(group[pg][i], 0);
  }
}

TEST(PlaneGroups, ShiftCodesAndOriginNotes) {
  fill_group_table();
  const std::vector<int> codes[18] = {{}, {}, {1}, {}, {}, {}, {1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 1, 1},
                                      {1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 3, 3, 3, 3, 1}, {}, {}, {},
                                      {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  for (int pg = 0; pg <= 17; ++pg)
    for (size_t j = 0; j < codes[pg].size(); ++j) EXPECT_EQ(group[pg][5 + 5 * j], codes[pg][j]) << pg << " " << j;

  EXPECT_STREQ(origin_note[2], "Origin fixing in p2 : oe-oo, eo-oo, or eo-oe");
  EXPECT_STREQ(origin_note[9], "Origin fixing in cmm : oo");
  EXPECT_STREQ(origin_note[12], "Origin fixing in p4g : eo(oe) ");
  EXPECT_STREQ(origin_note[16], "Origin is fixed in p6. ");
  EXPECT_STREQ(origin_note[17], "Origin is fixed in p6m.");
  for (int pg : {0, 1, 3, 4, 5, 13, 14, 15}) EXPECT_EQ(origin_note[pg], nullptr) << pg;
}

TEST(Expansion, CopiesTheirSignsAndTheF000Record) {
  struct Case {
    const char *name;
    int pg;
    std::vector<std::pair<float, float>> read;
    std::vector<Hk> records;       // records n .. (m+1)n-1
    std::vector<float> sym_signs;  // of the same records
  } cases[] = {
      {"p2", 2, {{1, 2}, {3, -1}}, {{-1, -2}, {-3, 1}}, {1, 1}},
      {"pmg", 7, {{1, 2}, {2, 1}}, {{-1, -2}, {-2, -1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}}, {1, 1, -1, 1, -1, 1}},
      {"pmg negative odd", 7, {{-1, 0}}, {{1, 0}, {1, 0}, {-1, 0}}, {1, -1, -1}},
      {"pgg", 8, {{1, 2}, {1, 1}}, {{-1, -2}, {-1, -1}, {-1, 2}, {-1, 1}, {1, -2}, {1, -1}}, {1, 1, -1, 1, -1, 1}},
      {"p4g", 12, {{2, 1}}, {{-1, 2}, {1, -2}, {1, 2}, {-1, -2}, {-2, 1}, {2, -1}, {-2, -1}}, {1, 1, -1, -1, -1, -1, 1}},
      {"p6", 16, {{1, 0}}, {{0, -1}, {-1, 1}, {-1, 0}, {0, 1}, {1, -1}}, {1, 1, 1, 1, 1}},
      {"pmm duplicates", 6, {{2, 0}}, {{2, 0}, {-2, 0}, {-2, 0}}, {1, 1, 1}},
      {"near-integer", 2, {{2.0005f, -1}}, {{-2, 1}}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(c.pg, c.read);
    const int n = static_cast<int>(c.read.size());
    testing::internal::CaptureStdout();
    expand_to_p1();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string(origin_note[c.pg]) + "\nExpanding data to p1.\n");
    ASSERT_EQ(nof_refl, n + static_cast<int>(c.records.size()));
    EXPECT_EQ(nof_refl_unique, n);
    for (int i = 0; i < n; ++i) {  // the reflections as read are kept as they are
      EXPECT_EQ(refl[i].h, c.read[i].first);
      EXPECT_EQ(refl[i].sym_sign, 1.0f);
    }
    for (size_t r = 0; r < c.records.size(); ++r) {
      const Reflection &copy = refl[n + r];
      EXPECT_EQ(copy.h, c.records[r].h) << "record " << n + r;
      EXPECT_EQ(copy.k, c.records[r].k) << "record " << n + r;
      EXPECT_EQ(copy.sym_sign, c.sym_signs[r]) << "record " << n + r;
      EXPECT_EQ(copy.F, refl[r % n].F);
      EXPECT_EQ(copy.sigF, refl[r % n].sigF);
      EXPECT_EQ(copy.phased, 0.0f);
    }
    const Reflection &f000 = refl[nof_refl];
    EXPECT_EQ(f000.h, 0.0f);
    EXPECT_EQ(f000.k, 0.0f);
    EXPECT_EQ(f000.F, 0.0f);
    EXPECT_EQ(f000.sigF, 0.0f);
  }
}

TEST(ExpansionDeathTest, GroupWithoutOperatorsIsRefused) {
  for (int pg : {1, 3, 4, 5, 13, 14, 15}) {
    load(pg, {{1, 0}});
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the message goes to standard output; the death test reads standard error
          expand_to_p1();
        },
        testing::ExitedWithCode(1), "^Unknown plane group. Aborting.\n$")
        << pg;
  }
}

// Systematic absences against the reflection conditions of International Tables for Crystallography,
// Vol. A, for the plane groups in the setting this program uses: pmg (7) h0: h = 2n; pgg (8) and p4g (12)
// h0: h = 2n and 0k: k = 2n; cmm (9), centred, hk: h + k = 2n; none in p2, pmm, p4, p4m, p6, p6m.
TEST(PlaneGroups, SystematicAbsencesFollowTheReflectionConditions) {
  fill_group_table();
  const auto odd = [](int n) { return n % 2 != 0; };
  const auto absent_by_tables = [&odd](int pg, int h, int k) {
    switch (pg) {
      case 7: return k == 0 && odd(h);
      case 8: case 12: return (k == 0 && odd(h)) || (h == 0 && odd(k));
      case 9: return odd(h + k);
      default: return false;
    }
  };
  for (int pg : {2, 6, 7, 8, 9, 10, 11, 12, 16, 17}) {
    SCOPED_TRACE(pg);
    for (int h = -7; h <= 7; ++h) {
      for (int k = -7; k <= 7; ++k) {
        if (h != 0 || k != 0) {
          EXPECT_EQ(systematically_absent(pg, h, k), absent_by_tables(pg, h, k)) << h << " " << k;
        }
      }
    }
  }
}

// The names of the International Tables, by number.
TEST(PlaneGroups, NamesByNumber) {
  const char *const names[] = {"p1",  "p2", "pm",  "pg",  "cm",  "pmm",  "pmg",  "pgg", "cmm",
                               "p4", "p4m", "p4g", "p3", "p3m1", "p31m", "p6", "p6m"};
  for (int pg = 1; pg <= 17; ++pg) {
    EXPECT_STREQ(plane_group_name(pg), names[pg - 1]);
    ASSERT_NE(plane_group_setting(pg), nullptr);
    EXPECT_EQ(plane_group_setting(pg)->number, pg);
  }
  for (int pg : {-1, 0, 18}) {
    EXPECT_STREQ(plane_group_name(pg), "?") << pg;
    EXPECT_EQ(plane_group_setting(pg), nullptr) << pg;
  }
}

// Each setting is a group: the identity first, one operator per rotation, and the product of any two
// operators is an operator of the list up to a lattice translation (with the centring where there is one).
// The operator counts are the orders of the point groups: 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 3, 6, 6, 6, 12.
TEST(PlaneGroups, SettingsAreClosedGroups) {
  const int orders[] = {1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 3, 6, 6, 6, 12};
  using Op = PlaneGroupSetting::Operator;
  const auto same_rotation = [](const Op &a, const int r[2][2]) {
    return a.r[0][0] == r[0][0] && a.r[0][1] == r[0][1] && a.r[1][0] == r[1][0] && a.r[1][1] == r[1][1];
  };
  for (int pg = 1; pg <= 17; ++pg) {
    SCOPED_TRACE(plane_group_name(pg));
    const PlaneGroupSetting &s = *plane_group_setting(pg);
    ASSERT_EQ(s.nops, orders[pg - 1]);
    EXPECT_EQ(s.centred, pg == 5 || pg == 9);
    const int identity[2][2] = {{1, 0}, {0, 1}};
    EXPECT_TRUE(same_rotation(s.ops[0], identity) && s.ops[0].t[0] == 0 && s.ops[0].t[1] == 0);
    for (int a = 0; a < s.nops; ++a) {
      for (int b = 0; b < s.nops; ++b) {
        // (Ra, ta)(Rb, tb) = (Ra Rb, Ra tb + ta), t in halves.
        const Op &x = s.ops[a], &y = s.ops[b];
        int r[2][2], t[2];
        for (int i = 0; i < 2; ++i) {
          for (int j = 0; j < 2; ++j) r[i][j] = x.r[i][0] * y.r[0][j] + x.r[i][1] * y.r[1][j];
          t[i] = x.r[i][0] * y.t[0] + x.r[i][1] * y.t[1] + x.t[i];
        }
        int found = 0;
        for (int c = 0; c < s.nops; ++c) {
          if (!same_rotation(s.ops[c], r)) continue;
          ++found;
          const int d0 = t[0] - s.ops[c].t[0], d1 = t[1] - s.ops[c].t[1];
          const bool lattice = (d0 % 2 == 0 && d1 % 2 == 0) || (s.centred && d0 % 2 != 0 && d1 % 2 != 0);
          EXPECT_TRUE(lattice) << "operators " << a << " and " << b;
        }
        EXPECT_EQ(found, 1) << "operators " << a << " and " << b;
      }
    }
  }
}

// The half-cell origins of the centrosymmetric plane groups (International Tables, Vol. A, and the
// origin notes): any of the four in p2, pmm, pmg and pgg; in cmm also all four, as the centred cell is
// indexed, two of them standing for the same origin; (0, 0) and (1/2, 1/2) in p4, p4m and p4g; the
// origin fixed in p6 and p6m.
TEST(PlaneGroups, OriginShiftsOfTheCentrosymmetricGroups) {
  const std::vector<std::vector<int>> all = {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, square = {{0, 0}, {1, 1}},
                                      fixed = {{0, 0}};
  const struct {
    int pg;
    std::vector<std::vector<int>> shifts;
  } cases[] = {{2, all},     {6, all},     {7, all},     {8, all},   {9, all},
               {10, square}, {11, square}, {12, square}, {16, fixed}, {17, fixed}};
  for (const auto &c : cases) {
    int shifts[4][2];
    const int n = origin_shifts(c.pg, shifts);
    std::vector<std::vector<int>> got;
    for (int i = 0; i < n; ++i) got.push_back({shifts[i][0], shifts[i][1]});
    EXPECT_EQ(got, c.shifts) << plane_group_name(c.pg);
  }
}

// An allowed shift keeps the sign rules of the group table: every copy changes sign with the reflection
// it is made from. Reciprocal operators and origin shifts come from the settings by separate ways; this
// holds the one against the other, for the shifts allowed and for those refused.
TEST(PlaneGroups, OriginShiftsKeepTheSignRules) {
  fill_group_table();
  for (int pg : {2, 6, 7, 8, 9, 10, 11, 12, 16, 17}) {
    SCOPED_TRACE(plane_group_name(pg));
    int allowed[4][2];
    const int n = origin_shifts(pg, allowed);
    for (int tx = 0; tx <= 1; ++tx) {
      for (int ty = 0; ty <= 1; ++ty) {
        const int shift[2] = {tx, ty};
        bool kept = true;
        for (int j = 0; j < group[pg][0]; ++j) {
          const int *op = &group[pg][1 + 5 * j];
          for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
              kept = kept && shift_changes_sign(shift, op[0] * h + op[1] * k, op[2] * h + op[3] * k) ==
                                 shift_changes_sign(shift, h, k);
        }
        bool listed = false;
        for (int i = 0; i < n; ++i) listed = listed || (allowed[i][0] == tx && allowed[i][1] == ty);
        EXPECT_EQ(listed, kept) << tx << " " << ty;
      }
    }
  }
}
