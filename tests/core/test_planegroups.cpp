// The plane-group table, the origin notes and the expansion of the reflections to p1.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1, origin_note, systematically_absent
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
