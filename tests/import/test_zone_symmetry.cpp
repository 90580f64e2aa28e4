// Merged data of higher symmetry: a zone holds every reflection whose copy lies in its plane, whatever
// index a file keeps it at. For each space group and zone, a merged file (one record per reflection, in
// CCP4's asymmetric unit and in TNT's) goes through the MTZ, SHELX and mmCIF readers, and the written zone
// is compared with the zone built here from the 3-D data.
#include <gtest/gtest.h>
#include <cmath>               // for fabs
#include <cstdio>              // for popen, pclose, fputs, snprintf
#include <cstdlib>             // for abs
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name, gemmi::ReciprocalAsu, gemmi::GroupOps
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <map>                 // for std::map
#include <ostream>             // for std::ostream, in PrintTo
#include <set>                 // for std::set
#include <sstream>             // for std::istringstream
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/state.h"        // for init_state
#include "import/mmcif.h"      // for convert_mmcif
#include "import/shelx.h"      // for convert_shelx
#include "mtz/mtz.h"           // for convert_mtz
#include "support/run.h"       // for make_temp_dir, read_file, write_file

namespace {

using Index2 = std::array<int, 2>;
using Miller = gemmi::Op::Miller;

// One zone of one group: h' = (h_of . hkl) / den and k' = (k_of . hkl) / den in the plane group's
// conventional cell, as the International Tables project the group.
struct ZoneCase {
  const char *group;
  double cell[6];
  double dmin;
  int zone;         // 1 hk0, 2 0kl, 3 h0l
  int plane_group;  // of the projection
  int h_of[3], k_of[3], den;
  double a, b, gamma;  // the projected cell
};

const ZoneCase CASES[] = {
    {"P 4 2 2", {10, 10, 14, 90, 90, 90}, 1.4, 1, 11, {1, 0, 0}, {0, 1, 0}, 1, 10, 10, 90},
    {"P 4 2 2", {10, 10, 14, 90, 90, 90}, 1.4, 2, 6, {0, 1, 0}, {0, 0, 1}, 1, 10, 14, 90},
    {"P 4 2 2", {10, 10, 14, 90, 90, 90}, 1.4, 3, 6, {1, 0, 0}, {0, 0, 1}, 1, 10, 14, 90},
    {"P 41 21 2", {10, 10, 14, 90, 90, 90}, 1.4, 1, 12, {1, 0, 0}, {0, 1, 0}, 1, 10, 10, 90},
    {"P 41 21 2", {10, 10, 14, 90, 90, 90}, 1.4, 2, 8, {0, 1, 0}, {0, 0, 1}, 1, 10, 14, 90},
    {"P 41 21 2", {10, 10, 14, 90, 90, 90}, 1.4, 3, 8, {1, 0, 0}, {0, 0, 1}, 1, 10, 14, 90},
    // The n glide across c: hk0 with h + k even, a centred square cell, so a' = a / sqrt(2) on the diagonals.
    {"P 4/n", {10, 10, 14, 90, 90, 90}, 1.4, 1, 10, {1, -1, 0}, {1, 1, 0}, 2, 7.071068, 7.071068, 90},
    {"P 4/n", {10, 10, 14, 90, 90, 90}, 1.4, 3, 7, {1, 0, 0}, {0, 0, 1}, 1, 10, 14, 90},
    // The a glide across c halves a and b in projection; the I centring makes 0kl and h0l cmm.
    {"I 41/a", {10, 10, 14, 90, 90, 90}, 1.4, 1, 10, {1, 0, 0}, {0, 1, 0}, 2, 5, 5, 90},
    {"I 41/a", {10, 10, 14, 90, 90, 90}, 1.4, 2, 9, {0, 1, 0}, {0, 0, 1}, 1, 10, 14, 90},
    {"I 41/a", {10, 10, 14, 90, 90, 90}, 1.4, 3, 9, {1, 0, 0}, {0, 0, 1}, 1, 10, 14, 90},
    // Along a and b: the mirror across c, the 6-fold's 2-fold part and the inversion: pmg with a' = c and
    // b' = a sqrt(3) / 2.
    {"P 63/m", {9, 9, 12, 90, 90, 120}, 1.4, 1, 16, {1, 0, 0}, {0, 1, 0}, 1, 9, 9, 120},
    {"P 63/m", {9, 9, 12, 90, 90, 120}, 1.4, 2, 7, {0, 0, 1}, {0, 1, 0}, 1, 12, 7.794229, 90},
    {"P 63/m", {9, 9, 12, 90, 90, 120}, 1.4, 3, 7, {0, 0, 1}, {1, 0, 0}, 1, 12, 7.794229, 90},
    {"P -3", {9, 9, 12, 90, 90, 120}, 1.4, 3, 2, {1, 0, 0}, {0, 0, 1}, 1, 7.794229, 12, 90},
    {"P 61 2 2", {9, 9, 12, 90, 90, 120}, 1.4, 1, 17, {1, 0, 0}, {0, 1, 0}, 1, 9, 9, 120},
    {"P 61 2 2", {9, 9, 12, 90, 90, 120}, 1.4, 2, 7, {0, 0, 1}, {0, 1, 0}, 1, 12, 7.794229, 90},
    // One of the groups with texts of their own in the MTZ conversion.
    {"P 32 2 1", {9, 9, 12, 90, 90, 120}, 1.4, 3, 2, {1, 0, 0}, {0, 0, 1}, 1, 7.794229, 12, 90},
    // The rhombohedral centring (2/3, 1/3, 1/3) projects onto a finer lattice: a' = a / sqrt(3) along c.
    // Along a: a'* = b* - c*, b'* = b* + 2c*, so cos(180 - gamma') = (b*^2 - 2c*^2) / (|a'*| |b'*|).
    {"R -3", {9, 9, 12, 90, 90, 120}, 1.2, 1, 16, {1, -1, 0}, {1, 2, 0}, 3, 5.196152, 5.196152, 120},
    {"R -3", {9, 9, 12, 90, 90, 120}, 1.2, 2, 2, {0, 2, -1}, {0, 1, 1}, 3, 6.557439, 4.769696, 94.584598},
    {"R -3", {9, 9, 12, 90, 90, 120}, 1.2, 3, 2, {1, 0, -1}, {2, 0, 1}, 3, 4.769696, 6.557439, 94.584598},
    // 0k0 and 00l are one reflection by the three-fold and two of the zone.
    {"P 21 3", {11, 11, 11, 90, 90, 90}, 1.3, 1, 8, {1, 0, 0}, {0, 1, 0}, 1, 11, 11, 90},
    {"P 21 3", {11, 11, 11, 90, 90, 90}, 1.3, 3, 8, {1, 0, 0}, {0, 0, 1}, 1, 11, 11, 90},
    // The F centring and the d glides: a' = a sqrt(2) / 4 on the diagonals.
    {"F d -3 m", {12, 12, 12, 90, 90, 90}, 1.0, 3, 11, {1, 0, -1}, {1, 0, 1}, 4, 4.242641, 4.242641, 90},
    // The monoclinic control: P21/c.
    {"P 1 21/c 1", {7, 9, 11, 90, 105, 90}, 1.1, 1, 7, {0, 1, 0}, {1, 0, 0}, 1, 9, 6.761480, 90},
    {"P 1 21/c 1", {7, 9, 11, 90, 105, 90}, 1.1, 2, 8, {0, 1, 0}, {0, 0, 1}, 1, 9, 10.625184, 90},
    {"P 1 21/c 1", {7, 9, 11, 90, 105, 90}, 1.1, 3, 2, {2, 0, 0}, {0, 0, 1}, 2, 7, 5.5, 105},
};

const gemmi::SpaceGroup *group_of(const ZoneCase &c) {
  return gemmi::find_spacegroup_by_name(c.group, c.cell[3], c.cell[5]);
}

// |F| of a reflection, the same for all its equivalents: from its index in CCP4's asymmetric unit.
double amplitude(const Miller &asu) {
  const long mix = 7919L * asu[0] + 104729L * asu[1] + 1299709L * asu[2];
  return 1.0 + static_cast<double>(((mix % 9973) + 9973) % 9973) / 100.0;
}

// The unique reflections of the group with d >= dmin, each once: its index in CCP4's asymmetric unit
// and the index a file in the given convention keeps it at.
struct Unique {
  Miller asu, kept;
};
std::vector<Unique> unique_reflections(const ZoneCase &c, bool tnt) {
  const gemmi::SpaceGroup *sg = group_of(c);
  const gemmi::GroupOps ops = sg->operations();
  const gemmi::ReciprocalAsu ccp4(sg), other(sg, tnt);
  const gemmi::UnitCell cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  const int n = static_cast<int>(std::max({c.cell[0], c.cell[1], c.cell[2]}) / c.dmin) + 1;
  std::vector<Unique> list;
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = -n; l <= n; ++l) {
        const Miller hkl{{h, k, l}};
        if ((h == 0 && k == 0 && l == 0) || !other.is_in(hkl) || ops.is_systematically_absent(hkl) ||
            cell.calculate_d(hkl) < c.dmin)
          continue;
        list.push_back(Unique{ccp4.to_asu(hkl, ops).first, hkl});
      }
  return list;
}

// The zone built from the 3-D data: every reflection of the plane that the file holds (through its
// equivalent), at its 2-D index, with its |F|.
std::map<Index2, double> zone_by_hand(const ZoneCase &c, const std::vector<Unique> &data) {
  const gemmi::SpaceGroup *sg = group_of(c);
  const gemmi::GroupOps ops = sg->operations();
  const gemmi::ReciprocalAsu ccp4(sg);
  std::set<Miller> held;
  for (const Unique &u : data) held.insert(u.asu);
  const int zero = c.zone == 1 ? 2 : c.zone == 2 ? 0 : 1;
  const int n = 60;
  std::map<Index2, double> zone;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j) {
      Miller hkl{{0, 0, 0}};
      hkl[zero == 0 ? 1 : 0] = i;
      hkl[zero == 2 ? 1 : 2] = j;
      const Miller asu = ccp4.to_asu(hkl, ops).first;
      if (!held.count(asu)) continue;
      const int hp = c.h_of[0] * hkl[0] + c.h_of[1] * hkl[1] + c.h_of[2] * hkl[2];
      const int kp = c.k_of[0] * hkl[0] + c.k_of[1] * hkl[1] + c.k_of[2] * hkl[2];
      EXPECT_TRUE(hp % c.den == 0 && kp % c.den == 0) << hkl[0] << " " << hkl[1] << " " << hkl[2];
      zone[{hp / c.den, kp / c.den}] = amplitude(asu);
    }
  return zone;
}

// The point operators of a plane group acting on 2-D indices, with Friedel's law: the closure of its
// generators (hexagonal indices for p6 and p6m).
std::vector<std::array<int, 4>> index_operators(int plane_group) {
  std::vector<std::array<int, 4>> generators = {{-1, 0, 0, -1}};  // (h, k) -> (a h + b k, c h + d k)
  if ((plane_group >= 6 && plane_group <= 9) || plane_group == 11 || plane_group == 12) generators.push_back({1, 0, 0, -1});
  if (plane_group >= 10 && plane_group <= 12) generators.push_back({0, -1, 1, 0});
  if (plane_group >= 16) generators.push_back({0, -1, 1, 1});
  if (plane_group == 17) generators.push_back({0, 1, 1, 0});
  std::set<std::array<int, 4>> all{{1, 0, 0, 1}};
  for (bool grown = true; grown;) {
    grown = false;
    for (const std::array<int, 4> m : std::set<std::array<int, 4>>(all))
      for (const std::array<int, 4> &g : generators) {
        const std::array<int, 4> p{g[0] * m[0] + g[1] * m[2], g[0] * m[1] + g[1] * m[3], g[2] * m[0] + g[3] * m[2],
                                   g[2] * m[1] + g[3] * m[3]};
        grown = all.insert(p).second || grown;
      }
  }
  return std::vector<std::array<int, 4>>(all.begin(), all.end());
}

// The three files of the data; each value is written with two decimals and read back exactly.
void write_files(const std::string &dir, const ZoneCase &c, const std::vector<Unique> &data) {
  const gemmi::SpaceGroup *sg = group_of(c);
  const gemmi::GroupOps ops = sg->operations();
  std::string rows, hkl, cif;
  for (const Unique &u : data) {
    char line[120];
    const double f = amplitude(u.asu);
    std::snprintf(line, sizeof line, "%d %d %d %.2f 0.50\n", u.kept[0], u.kept[1], u.kept[2], f);
    rows += line;
    cif += line;
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", u.kept[0], u.kept[1], u.kept[2], f, 0.5);
    hkl += line;
  }
  std::string command = std::string(TAVELIN_MTZ_FIXTURE) + " " + dir + "/data.mtz " + std::to_string(sg->ccp4);
  for (double v : c.cell) command += " " + std::to_string(v);
  FILE *tool = popen((command + " >/dev/null").c_str(), "w");
  ASSERT_NE(tool, nullptr);
  std::fputs(rows.c_str(), tool);
  ASSERT_EQ(pclose(tool), 0) << command;

  // SHELX: every operator listed under a negative LATT (no inversion implied), with the lattice's centring.
  const char *const lattices = "PIRFABC";
  const int latt = static_cast<int>(std::string(lattices).find(ops.find_centering())) + 1;
  std::string ins = "TITL " + std::string(c.group) + "\nCELL 0.71073";
  for (double v : c.cell) ins += " " + std::to_string(v);
  ins += "\nLATT -" + std::to_string(latt) + "\n";
  for (const gemmi::Op &op : ops.sym_ops)
    if (op != gemmi::Op::identity()) ins += "SYMM " + op.triplet() + "\n";
  write_file(dir + "/data.ins", ins + "HKLF 3\nEND\n");
  write_file(dir + "/data.hkl", hkl);

  std::string head = "data_zone\n";
  const char *const names[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
  for (int i = 0; i < 6; ++i) head += "_cell." + std::string(names[i]) + " " + std::to_string(c.cell[i]) + "\n";
  head += "_symmetry.space_group_name_H-M '" + std::string(sg->hm) + "'\n_symmetry.Int_Tables_number " +
          std::to_string(sg->number) + "\nloop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n"
          "_refln.F_meas_au\n_refln.F_meas_sigma_au\n";
  write_file(dir + "/data.cif", head + cif);
}

void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.group << " zone " << c.zone; }

int answer = 0;
bool give_answer(int *zone) {
  *zone = answer;
  return true;
}

}  // namespace

class ZoneSymmetry : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneSymmetry, AZoneOfMergedDataHoldsEveryReflectionOfItsPlane) {
  init_state();  // no resolution limits
  const ZoneCase &c = GetParam();
  for (const bool tnt : {false, true}) {
    SCOPED_TRACE(std::string(c.group) + " zone " + std::to_string(c.zone) + (tnt ? " TNT" : " CCP4"));
    const std::vector<Unique> data = unique_reflections(c, tnt);
    const std::map<Index2, double> zone = zone_by_hand(c, data);
    ASSERT_GT(zone.size(), 20u);
    const std::string dir = make_temp_dir("zone-symmetry");
    write_files(dir, c, data);
    answer = c.zone;
    ::testing::internal::CaptureStdout();
    const std::string messages[3] = {convert_mtz(dir + "/data.mtz", dir + "/from_mtz.in", give_answer, 20),
                                     convert_shelx(dir + "/data.hkl", dir + "/from_hkl.in", give_answer),
                                     convert_mmcif(dir + "/data.cif", dir + "/from_cif.in", give_answer)};
    const std::string out = ::testing::internal::GetCapturedStdout();
    const char *const targets[3] = {"from_mtz.in", "from_hkl.in", "from_cif.in"};
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(targets[r]);
      ASSERT_EQ(messages[r], "") << out;
      std::istringstream in(read_file(dir + "/" + targets[r]));
      std::string word;
      double a, b, gamma;
      int plane_group;
      in >> word >> a >> b >> gamma >> word >> plane_group;
      EXPECT_NEAR(a, c.a, 1e-5);
      EXPECT_NEAR(b, c.b, 1e-5);
      EXPECT_NEAR(gamma, c.gamma, 1e-5);
      ASSERT_EQ(plane_group, c.plane_group);
      // Each written reflection stands for its equivalents in the plane group; together they are the
      // zone, each of its reflections once, with its |F|.
      const std::vector<std::array<int, 4>> operators = index_operators(plane_group);
      std::set<Index2> covered;
      int h, k;
      double f, sigma;
      while (in >> h >> k >> f >> sigma) {
        EXPECT_DOUBLE_EQ(sigma, 0.5) << h << " " << k;
        std::set<Index2> equivalents;
        for (const std::array<int, 4> &m : operators) equivalents.insert({m[0] * h + m[1] * k, m[2] * h + m[3] * k});
        for (const Index2 &e : equivalents) {
          const auto expected = zone.find(e);
          ASSERT_NE(expected, zone.end()) << e[0] << " " << e[1] << " (written as " << h << " " << k << ")";
          EXPECT_NEAR(f, expected->second, 1e-9) << e[0] << " " << e[1];
          EXPECT_TRUE(covered.insert(e).second) << e[0] << " " << e[1] << " written twice";
        }
      }
      EXPECT_EQ(covered.size(), zone.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, ZoneSymmetry, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ZoneCase> &info) {
                           std::string name;
                           for (const char *p = info.param.group; *p; ++p)
                             if (*p != ' ') name += *p == '-' ? std::string("bar") : *p == '/' ? "_" : std::string(1, *p);
                           return name + "_zone" + std::to_string(info.param.zone);
                         });
