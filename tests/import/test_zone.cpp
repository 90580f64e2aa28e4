// Projections of space groups along their axes: which zones are centric, the plane group and cell of
// each, and whether the signs of the projected structure follow this program's sign rules.
#include <gtest/gtest.h>
#include <algorithm>           // for std::min, std::max, std::swap
#include <cmath>               // for sin, cos, acos, sqrt, fabs
#include <complex>             // for std::complex, std::polar
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name, gemmi::GroupOps
#include <ostream>             // for std::ostream, in PrintTo
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1
#include "core/state.h"        // for init_state, refl, nof_refl, plane_group
#include "import/zone.h"       // for project_zone, ZoneProjection, Zone

namespace {

constexpr double PI = 3.14159265358979323846;
double sind(double degrees) { return std::sin(degrees * PI / 180.0); }
double cosd(double degrees) { return std::cos(degrees * PI / 180.0); }
double acosd(double c) { return std::acos(c) * 180.0 / PI; }

// The angle between the projections of two cell edges onto the plane normal to the third, from the
// three cell angles (spherical trigonometry): gamma' of the projection along c is
// acos((cos gamma - cos alpha cos beta) / (sin alpha sin beta)), and so on by turns.
double projected_angle(double between, double first, double second) {
  return acosd((cosd(between) - cosd(first) * cosd(second)) / (sind(first) * sind(second)));
}

struct Cell {
  double a, b, c, alpha, beta, gamma;
};
const Cell TRICLINIC{5, 6, 7, 80, 100, 110};
const Cell MONOCLINIC{7, 9, 11, 90, 105, 90};
const Cell MONOCLINIC_N{6, 7, 8, 90, 100, 90};
const Cell C_CENTRED{12, 6, 10, 90, 110, 90};
const Cell ORTHORHOMBIC{5, 6, 7, 90, 90, 90};
const Cell TETRAGONAL{5, 5, 7, 90, 90, 90};
const Cell HEXAGONAL{5, 5, 7, 90, 90, 120};
const Cell RHOMBOHEDRAL{10, 10, 12, 90, 90, 120};
const Cell CUBIC{8, 8, 8, 90, 90, 90};

gemmi::UnitCell unit_cell(const Cell &c) { return gemmi::UnitCell(c.a, c.b, c.c, c.alpha, c.beta, c.gamma); }

struct ZoneCase {
  const char *label;
  const char *group;
  Cell cell;
  Zone zone;
  bool centric;
  int plane_group;           // International Tables number
  double a, b, gamma;        // the projected cell (for p2 the two lengths in either order)
  int hkl[3];                // a reflection of the zone ...
  int hk[2];                 // ... and its 2-D indices; hkl 0 0 0 where the cell has no one setting
};
void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.label; }

// Plane-group numbers.
constexpr int P1 = 1, P2 = 2, PG = 4, CM = 5, PMM = 6, PMG = 7, PGG = 8, CMM = 9, P4M = 11, P4G = 12, P3 = 13,
              P6 = 16, P6M = 17;

// Worked by hand from the space groups' operators in the International Tables, vol. A, and checked
// against their tables "Symmetry of special projections". The program's pmg has its mirror lines
// across a' (x -> -x + 1/2), so a p2gm of the Tables is written with its axes exchanged.
const ZoneCase CASES[] = {
    // P-1 (No. 2): every projection is p2 on the projected edges (a_p = a sin beta along c, ...).
    {"P-1_hk0", "P -1", TRICLINIC, Zone::HK0, true, P2, 5 * sind(100), 6 * sind(80), projected_angle(110, 80, 100),
     {3, 2, 0}, {3, 2}},
    // Along a the angle is 82.9 degrees: the cell with one edge reversed has 97.1.
    {"P-1_0kl", "P -1", TRICLINIC, Zone::ZERO_KL, true, P2, 6 * sind(110), 7 * sind(100),
     180 - projected_angle(80, 110, 100), {0, 2, 3}, {-2, 3}},
    {"P-1_h0l", "P -1", TRICLINIC, Zone::H0L, true, P2, 5 * sind(110), 7 * sind(80), projected_angle(100, 80, 110),
     {3, 0, 2}, {3, 2}},
    // P21/c (No. 14, unique axis b): along [001] p2gm a' = a_p, b' = b; along [100] p2gg a' = b, b' = c_p;
    // along [010] p2 with c/2 (the c glide is a translation in projection).
    {"P21/c_hk0", "P 1 21/c 1", MONOCLINIC, Zone::HK0, true, PMG, 9, 7 * sind(105), 90, {2, 3, 0}, {3, 2}},
    {"P21/c_0kl", "P 1 21/c 1", MONOCLINIC, Zone::ZERO_KL, true, PGG, 9, 11 * sind(105), 90, {0, 2, 3}, {2, 3}},
    {"P21/c_h0l", "P 1 21/c 1", MONOCLINIC, Zone::H0L, true, P2, 7, 5.5, 105, {3, 0, 4}, {3, 2}},
    // P21/n (No. 14, cell choice 2): glides at x = 1/4 and y = 1/4 give p2gg along [001] and [100]; along
    // [010] the n glide centres the projection, whose primitive cell is (a - c)/2, (a + c)/2.
    {"P21/n_hk0", "P 1 21/n 1", MONOCLINIC_N, Zone::HK0, true, PGG, 6 * sind(100), 7, 90, {2, 3, 0}, {2, 3}},
    {"P21/n_0kl", "P 1 21/n 1", MONOCLINIC_N, Zone::ZERO_KL, true, PGG, 7, 8 * sind(100), 90, {0, 2, 3}, {2, 3}},
    {"P21/n_h0l", "P 1 21/n 1", MONOCLINIC_N, Zone::H0L, true, P2, std::sqrt(36 + 64 - 96 * cosd(100)) / 2,
     std::sqrt(36 + 64 + 96 * cosd(100)) / 2,
     acosd((36.0 - 64.0) / std::sqrt((100 - 96 * cosd(100)) * (100 + 96 * cosd(100)))), {0, 0, 0}, {0, 0}},
    // C2/c (No. 15): along [001] c2mm a' = a_p, b' = b; along [100] the centring halves b and the c glide
    // becomes p2mg with the mirror across c_p; along [010] p2 with a/2 and c/2.
    {"C2/c_hk0", "C 1 2/c 1", C_CENTRED, Zone::HK0, true, CMM, 12 * sind(110), 6, 90, {2, 4, 0}, {2, 4}},
    {"C2/c_0kl", "C 1 2/c 1", C_CENTRED, Zone::ZERO_KL, true, PMG, 10 * sind(110), 3, 90, {0, 2, 3}, {3, 1}},
    {"C2/c_h0l", "C 1 2/c 1", C_CENTRED, Zone::H0L, true, P2, 6, 5, 110, {2, 0, 4}, {1, 2}},
    // Pbca (No. 61): p2gm a' = a/2, b' = b along [001], and the same by cyclic turns.
    {"Pbca_hk0", "P b c a", ORTHORHOMBIC, Zone::HK0, true, PMG, 6, 2.5, 90, {2, 3, 0}, {3, 1}},
    {"Pbca_0kl", "P b c a", ORTHORHOMBIC, Zone::ZERO_KL, true, PMG, 7, 3, 90, {0, 2, 3}, {3, 1}},
    {"Pbca_h0l", "P b c a", ORTHORHOMBIC, Zone::H0L, true, PMG, 5, 3.5, 90, {3, 0, 2}, {3, 1}},
    // Pnma (No. 62): along [001] p2gm a' = a/2, b' = b; along [100] c2mm a' = b, b' = c; along [010] p2gg.
    {"Pnma_hk0", "P n m a", ORTHORHOMBIC, Zone::HK0, true, PMG, 6, 2.5, 90, {2, 3, 0}, {3, 1}},
    {"Pnma_0kl", "P n m a", ORTHORHOMBIC, Zone::ZERO_KL, true, CMM, 6, 7, 90, {0, 2, 4}, {2, 4}},
    {"Pnma_h0l", "P n m a", ORTHORHOMBIC, Zone::H0L, true, PGG, 5, 7, 90, {3, 0, 2}, {3, 2}},
    // P4/mmm (No. 123): p4mm along [001], p2mm along [100] and [010].
    {"P4/mmm_hk0", "P 4/m m m", TETRAGONAL, Zone::HK0, true, P4M, 5, 5, 90, {2, 3, 0}, {2, 3}},
    {"P4/mmm_0kl", "P 4/m m m", TETRAGONAL, Zone::ZERO_KL, true, PMM, 5, 7, 90, {0, 2, 3}, {2, 3}},
    {"P4/mmm_h0l", "P 4/m m m", TETRAGONAL, Zone::H0L, true, PMM, 5, 7, 90, {3, 0, 2}, {3, 2}},
    // P42/mnm (No. 136): p4gm along [001] (origin at 0, 1/2); c2mm a' = b, b' = c along [100] and [010].
    {"P42/mnm_hk0", "P 42/m n m", TETRAGONAL, Zone::HK0, true, P4G, 5, 5, 90, {2, 3, 0}, {2, 3}},
    {"P42/mnm_0kl", "P 42/m n m", TETRAGONAL, Zone::ZERO_KL, true, CMM, 5, 7, 90, {0, 2, 4}, {2, 4}},
    {"P42/mnm_h0l", "P 42/m n m", TETRAGONAL, Zone::H0L, true, CMM, 5, 7, 90, {3, 0, 1}, {3, 1}},
    // P6/mmm (No. 191): p6mm along [001]; p2mm a' = (a + 2b)/2 (of length a sqrt(3)/2), b' = c across.
    {"P6/mmm_hk0", "P 6/m m m", HEXAGONAL, Zone::HK0, true, P6M, 5, 5, 120, {2, 3, 0}, {2, 3}},
    {"P6/mmm_0kl", "P 6/m m m", HEXAGONAL, Zone::ZERO_KL, true, PMM, 5 * sind(120), 7, 90, {0, 2, 3}, {2, 3}},
    {"P6/mmm_h0l", "P 6/m m m", HEXAGONAL, Zone::H0L, true, PMM, 5 * sind(120), 7, 90, {3, 0, 2}, {3, 2}},
    // R-3 on hexagonal axes (No. 148): along [001] p6 with a' = (2a + b)/3, of length a / sqrt(3); across,
    // p2 on the projected R lattice: edges b_p/3 + c/3 and -2 b_p/3 + c/3, with b_p = b sin 120 normal to c.
    {"R-3_hk0", "R -3:H", RHOMBOHEDRAL, Zone::HK0, true, P6, 10 / std::sqrt(3.0), 10 / std::sqrt(3.0), 120,
     {0, 0, 0}, {0, 0}},
    {"R-3_0kl", "R -3:H", RHOMBOHEDRAL, Zone::ZERO_KL, true, P2, std::sqrt(75.0 / 9 + 16), std::sqrt(300.0 / 9 + 16),
     acosd((16 - 150.0 / 9) / std::sqrt((75.0 / 9 + 16) * (300.0 / 9 + 16))), {0, 0, 0}, {0, 0}},
    {"R-3_h0l", "R -3:H", RHOMBOHEDRAL, Zone::H0L, true, P2, std::sqrt(75.0 / 9 + 16), std::sqrt(300.0 / 9 + 16),
     acosd((16 - 150.0 / 9) / std::sqrt((75.0 / 9 + 16) * (300.0 / 9 + 16))), {0, 0, 0}, {0, 0}},
    // Fm-3m (No. 225): p4mm with a' = a/2 along each axis.
    {"Fm-3m_hk0", "F m -3 m", CUBIC, Zone::HK0, true, P4M, 4, 4, 90, {2, 4, 0}, {1, 2}},
    {"Fm-3m_0kl", "F m -3 m", CUBIC, Zone::ZERO_KL, true, P4M, 4, 4, 90, {0, 2, 4}, {1, 2}},
    {"Fm-3m_h0l", "F m -3 m", CUBIC, Zone::H0L, true, P4M, 4, 4, 90, {2, 0, 4}, {1, 2}},
    // Zones that are not centric: p1g1 of P21 (No. 4) along [001] and [100], c1m1 of C2 (No. 5) along
    // [001], p1 of P1, p3 of P-6 (No. 174) along [001].
    {"P21_hk0", "P 1 21 1", MONOCLINIC, Zone::HK0, false, PG, 0, 0, 0, {0, 0, 0}, {0, 0}},
    {"P21_0kl", "P 1 21 1", MONOCLINIC, Zone::ZERO_KL, false, PG, 0, 0, 0, {0, 0, 0}, {0, 0}},
    {"P21_h0l", "P 1 21 1", MONOCLINIC, Zone::H0L, true, P2, 7, 11, 105, {3, 0, 4}, {3, 4}},
    {"C2_hk0", "C 1 2 1", C_CENTRED, Zone::HK0, false, CM, 0, 0, 0, {0, 0, 0}, {0, 0}},
    {"P1_h0l", "P 1", TRICLINIC, Zone::H0L, false, P1, 0, 0, 0, {0, 0, 0}, {0, 0}},
    {"P-6_hk0", "P -6", HEXAGONAL, Zone::HK0, false, P3, 0, 0, 0, {0, 0, 0}, {0, 0}},
};

class ZoneTable : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneTable, CentricPlaneGroupCellAndIndices) {
  const ZoneCase &c = GetParam();
  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_name(c.group);
  ASSERT_NE(sg, nullptr) << c.group;
  const ZoneProjection p = project_zone(sg->operations(), unit_cell(c.cell), c.zone);
  EXPECT_EQ(p.centric, c.centric);
  EXPECT_EQ(p.plane_group, c.plane_group) << plane_group_name(p.plane_group);
  if (!c.centric) return;
  double a = p.a, b = p.b;
  double want_a = c.a, want_b = c.b;
  if (c.plane_group == P2) {  // an oblique cell has no first edge of its own
    if (a > b) std::swap(a, b);
    if (want_a > want_b) std::swap(want_a, want_b);
  }
  EXPECT_NEAR(a, want_a, 1e-6);
  EXPECT_NEAR(b, want_b, 1e-6);
  EXPECT_NEAR(p.gamma, c.gamma, 1e-6);
  if (c.hkl[0] == 0 && c.hkl[1] == 0 && c.hkl[2] == 0) return;
  int hk[2];
  ASSERT_TRUE(p.index(gemmi::Op::Miller{{c.hkl[0], c.hkl[1], c.hkl[2]}}, hk));
  EXPECT_EQ(hk[0], c.hk[0]);
  EXPECT_EQ(hk[1], c.hk[1]);
}

INSTANTIATE_TEST_SUITE_P(Groups, ZoneTable, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ZoneCase> &info) {
                           std::string name = info.param.label;
                           for (char &ch : name)
                             if (ch == '/' || ch == '-') ch = '_';
                           return name;
                         });

// --- The projected structure against the program's sign rules ---

struct Atom {
  double x[3];
  double f;
};
// Three atoms in general positions.
const Atom ATOMS[] = {{{0.113, 0.271, 0.389}, 6}, {{0.347, 0.059, 0.173}, 8}, {{0.231, 0.418, 0.062}, 16}};

// One 3-D operator: rotation rows and translation.
struct Operator {
  int r[3][3];
  double t[3];
};

// P 1 21/c 1 as the International Tables list it (No. 14): x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2.
const std::vector<Operator> P21C = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},
                                    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0.5, 0.5}},
                                    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}},
                                    {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0.5, 0.5}}};

std::vector<Operator> operators_of(const gemmi::GroupOps &ops) {
  std::vector<Operator> out;
  for (const gemmi::Op &op : ops) {
    Operator o{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) o.r[i][j] = op.rot[i][j] / gemmi::Op::DEN;
      o.t[i] = double(op.tran[i]) / gemmi::Op::DEN;
    }
    out.push_back(o);
  }
  return out;
}

// Every atom of the cell.
std::vector<Atom> cell_content(const std::vector<Operator> &ops) {
  std::vector<Atom> all;
  for (const Atom &a : ATOMS)
    for (const Operator &op : ops) {
      Atom copy{{0, 0, 0}, a.f};
      for (int i = 0; i < 3; ++i) {
        copy.x[i] = op.t[i];
        for (int j = 0; j < 3; ++j) copy.x[i] += op.r[i][j] * a.x[j];
      }
      all.push_back(copy);
    }
  return all;
}

std::complex<double> sum3(const std::vector<Atom> &atoms, const int hkl[3]) {
  std::complex<double> f;
  for (const Atom &a : atoms)
    f += std::polar(a.f, 2 * PI * (hkl[0] * a.x[0] + hkl[1] * a.x[1] + hkl[2] * a.x[2]));
  return f;
}

std::complex<double> sum2(const std::vector<std::array<double, 2>> &positions, const std::vector<Atom> &atoms, int h,
                          int k) {
  std::complex<double> f;
  for (size_t i = 0; i < atoms.size(); ++i) f += std::polar(atoms[i].f, 2 * PI * (h * positions[i][0] + k * positions[i][1]));
  return f;
}

struct SignCase {
  const char *label;
  const char *group;  // nullptr: P21/c from the operators typed in above
  Cell cell;
  Zone zone;
};
void PrintTo(const SignCase &c, std::ostream *os) { *os << c.label; }

class ProjectedSigns : public ::testing::TestWithParam<SignCase> {};

// The atoms of the 3-D cell, each projected to its 2-D position, give F(h', k') with a direct 2-D sum.
// That sum must be the 3-D sum at (h, k, l) with the origin shift, real (the origin is a centre), and
// its copies must have the signs this program's expansion gives them.
TEST_P(ProjectedSigns, DirectSumsFollowTheProgramsRules) {
  const SignCase &c = GetParam();
  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_name(c.group ? c.group : "P 1 21/c 1");
  ASSERT_NE(sg, nullptr);
  const ZoneProjection p = project_zone(sg->operations(), unit_cell(c.cell), c.zone);
  ASSERT_TRUE(p.centric);
  const std::vector<Atom> atoms = cell_content(c.group ? operators_of(sg->operations()) : P21C);
  std::vector<std::array<double, 2>> projected;
  for (const Atom &a : atoms) projected.push_back(p.position({a.x[0], a.x[1], a.x[2]}));

  init_state();
  fill_group_table();
  plane_group = p.plane_group;
  int checked = 0;
  for (int u = -4; u <= 4; ++u)
    for (int v = -4; v <= 4; ++v) {
      int hkl[3] = {0, 0, 0};
      hkl[p.first] = u;
      hkl[p.second] = v;
      int hk[2];
      if ((u == 0 && v == 0) || !p.index(gemmi::Op::Miller{{hkl[0], hkl[1], hkl[2]}}, hk)) continue;
      const std::complex<double> f3 = sum3(atoms, hkl) * std::polar(1.0, 2 * PI * p.phase_shift({{hkl[0], hkl[1], hkl[2]}}));
      const std::complex<double> f2 = sum2(projected, atoms, hk[0], hk[1]);
      EXPECT_NEAR(f3.real(), f2.real(), 1e-6) << u << " " << v;
      EXPECT_NEAR(f2.imag(), 0.0, 1e-6) << "F(" << hk[0] << " " << hk[1] << ") is not real";
      if (std::fabs(f2.real()) < 1e-3) continue;  // an absence has no sign to follow
      // The program's copies of (h', k') and their signs.
      nof_refl = 1;
      refl[0] = Reflection{float(hk[0]), float(hk[1]), 1, 1, 0, 0, 0, 0, 0, 1};
      ::testing::internal::CaptureStdout();
      expand_to_p1();
      ::testing::internal::GetCapturedStdout();
      for (int i = 1; i < nof_refl; ++i) {
        const double copy = sum2(projected, atoms, int(refl[i].h), int(refl[i].k)).real();
        EXPECT_NEAR(copy, refl[i].sym_sign * f2.real(), 1e-6) << "copy " << refl[i].h << " " << refl[i].k << " of "
                                                              << hk[0] << " " << hk[1];
      }
      ++checked;
    }
  EXPECT_GT(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ProjectedSigns,
    ::testing::Values(SignCase{"P21c_h0l_typed_in", nullptr, MONOCLINIC, Zone::H0L},
                      SignCase{"P21c_hk0_pmg", "P 1 21/c 1", MONOCLINIC, Zone::HK0},
                      SignCase{"P21c_0kl_pgg", "P 1 21/c 1", MONOCLINIC, Zone::ZERO_KL},
                      SignCase{"P21n_h0l_centred_p2", "P 1 21/n 1", MONOCLINIC_N, Zone::H0L},
                      SignCase{"P21212_h0l_pmg_shifted", "P 21 21 2", ORTHORHOMBIC, Zone::H0L},
                      SignCase{"C2c_hk0_cmm", "C 1 2/c 1", C_CENTRED, Zone::HK0},
                      SignCase{"Pnma_0kl_cmm_shifted", "P n m a", ORTHORHOMBIC, Zone::ZERO_KL},
                      SignCase{"Pbca_hk0_pmg", "P b c a", ORTHORHOMBIC, Zone::HK0},
                      SignCase{"P4mmm_0kl_pmm", "P 4/m m m", TETRAGONAL, Zone::ZERO_KL},
                      SignCase{"P4m_hk0_p4", "P 4/m", TETRAGONAL, Zone::HK0},
                      SignCase{"P4nmm_hk0_p4m_centred", "P 4/n m m:1", TETRAGONAL, Zone::HK0},
                      SignCase{"P42mnm_hk0_p4g", "P 42/m n m", TETRAGONAL, Zone::HK0},
                      SignCase{"P6mmm_hk0_p6m", "P 6/m m m", HEXAGONAL, Zone::HK0},
                      SignCase{"R3_hk0_p6", "R -3:H", RHOMBOHEDRAL, Zone::HK0},
                      SignCase{"R3_h0l_p2", "R -3:H", RHOMBOHEDRAL, Zone::H0L},
                      SignCase{"Fdd2_hk0", "F d d 2", ORTHORHOMBIC, Zone::HK0},
                      SignCase{"Ia3d_hk0", "I a -3 d", CUBIC, Zone::HK0}),
    [](const ::testing::TestParamInfo<SignCase> &info) { return std::string(info.param.label); });

}  // namespace
