// Writes one small P21/c structure's data as the three kinds of file the program converts, for tests.
// Usage: zone_fixture DIR [DMIN]
// DIR receives crystal.mtz (columns H K L F SIGF; needs CLIBD for the library's symmetry),
// crystal.ins with crystal.hkl (HKLF 4), crystal.cif (_refln.F_meas_au), intensities.cif
// (_refln.intensity_meas only) and crystal.h0l, the h0l zone as "h l F sigma(F)" lines for checking.
// The reflections are the unique ones with d >= DMIN (default 1.2 A). |F| comes from a direct sum over
// the atoms with the operators of the International Tables, scaled to at most 30 and rounded to 0.01,
// so that F^2 has four decimals and every format holds the same numbers exactly.
#include <ccp4/cmtzlib.h>      // for MtzMalloc, MtzAddXtal, MtzAddDataset, MtzAddColumn, ccp4_lwrefl, MtzPut
#include <algorithm>           // for std::max
#include <cmath>               // for cos, exp, fabs, round
#include <cstdio>              // for FILE, fopen, fprintf, fclose
#include <cstdlib>             // for strtod
#include <gemmi/symmetry.hpp>  // for gemmi::ReciprocalAsu, gemmi::find_spacegroup_by_name
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "mtz_symmetry.h"      // for set_mtz_symmetry

using namespace CMtz;

namespace {

constexpr double PI = 3.14159265358979323846;
const double CELL[6] = {7.0, 9.0, 11.0, 90.0, 105.0, 90.0};

struct Atom {
  double x, y, z;
  double electrons;
};
const Atom ATOMS[] = {{0.21, 0.08, 0.33, 17}, {0.37, 0.41, 0.12, 8}, {0.08, 0.27, 0.45, 6}, {0.42, 0.19, 0.29, 7}};
const double B_FACTOR = 3.0;  // Angstrom^2, for a falloff of |F| with resolution

// P 1 21/c 1 (International Tables No. 14, unique axis b, cell choice 1): rotation rows and translation.
struct Operator {
  int r[3][3];
  double t[3];
};
const Operator OPERATORS[] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},
                              {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0.5, 0.5}},
                              {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}},
                              {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0.5, 0.5}}};

struct Reflection {
  int h, k, l;
  double f, sigma;
};

int fail(const char *what) {
  std::fprintf(stderr, "zone_fixture: %s\n", what);
  return 1;
}

double structure_factor(int h, int k, int l, double d) {
  const double s2 = 1.0 / (4.0 * d * d);  // (sin theta / lambda)^2
  double re = 0.0;
  for (const Atom &a : ATOMS)
    for (const Operator &op : OPERATORS) {
      const double x[3] = {a.x, a.y, a.z};
      double phase = 0.0;
      const int hkl[3] = {h, k, l};
      for (int i = 0; i < 3; ++i) {
        double xi = op.t[i];
        for (int j = 0; j < 3; ++j) xi += op.r[i][j] * x[j];
        phase += hkl[i] * xi;
      }
      re += a.electrons * std::exp(-B_FACTOR * s2) * std::cos(2.0 * PI * phase);  // the group is centric
    }
  return std::fabs(re);
}

bool write_mtz(const std::string &path, const std::vector<Reflection> &list) {
  MTZ *mtz = MtzMalloc(0, nullptr);
  ccp4_lwtitl(mtz, "tavelin zone fixture", 0);
  if (!set_mtz_symmetry(mtz, 14)) return false;
  float cell[6];
  for (int i = 0; i < 6; ++i) cell[i] = static_cast<float>(CELL[i]);
  MTZXTAL *base_xtal = MtzAddXtal(mtz, "HKL_base", "HKL_base", cell);
  MTZSET *base_set = MtzAddDataset(mtz, base_xtal, "HKL_base", 0.0f);
  MTZXTAL *xtal = MtzAddXtal(mtz, "crystal", "project", cell);
  MTZSET *set = MtzAddDataset(mtz, xtal, "native", 0.71073f);
  MTZCOL *cols[5] = {MtzAddColumn(mtz, base_set, "H", "H"), MtzAddColumn(mtz, base_set, "K", "H"),
                     MtzAddColumn(mtz, base_set, "L", "H"), MtzAddColumn(mtz, set, "F", "F"),
                     MtzAddColumn(mtz, set, "SIGF", "Q")};
  int iref = 0;
  for (const Reflection &r : list) {
    float values[5] = {float(r.h), float(r.k), float(r.l), float(r.f), float(r.sigma)};
    ccp4_lwrefl(mtz, values, cols, 5, ++iref);
  }
  const bool ok = MtzPut(mtz, path.c_str()) == 1;
  MtzFree(mtz);
  return ok;
}

bool write_shelx(const std::string &dir, const std::vector<Reflection> &list) {
  FILE *ins = std::fopen((dir + "/crystal.ins").c_str(), "w");
  if (!ins) return false;
  std::fprintf(ins, "TITL crystal in P2(1)/c\nCELL 0.71073 %.4f %.4f %.4f %.3f %.3f %.3f\n", CELL[0], CELL[1], CELL[2],
               CELL[3], CELL[4], CELL[5]);
  std::fprintf(ins, "ZERR 4 0.001 0.001 0.001 0 0.01 0\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nSFAC C N O CL\nUNIT 4 4 4 4\n");
  std::fprintf(ins, "HKLF 4\nEND\n");
  FILE *hkl = std::fopen((dir + "/crystal.hkl").c_str(), "w");
  if (!hkl) return std::fclose(ins), false;
  for (const Reflection &r : list)
    std::fprintf(hkl, "%4d%4d%4d%8.4f%8.4f%4d\n", r.h, r.k, r.l, r.f * r.f, 2.0 * r.f * r.sigma, 1);
  std::fprintf(hkl, "%4d%4d%4d%8.2f%8.2f%4d\n", 0, 0, 0, 0.0, 0.0, 0);
  return std::fclose(ins) == 0 && std::fclose(hkl) == 0;
}

bool write_cif(const std::string &path, const std::vector<Reflection> &list, bool intensities) {
  FILE *cif = std::fopen(path.c_str(), "w");
  if (!cif) return false;
  std::fprintf(cif, "data_crystal\n_cell.length_a %.4f\n_cell.length_b %.4f\n_cell.length_c %.4f\n", CELL[0], CELL[1],
               CELL[2]);
  std::fprintf(cif, "_cell.angle_alpha %.3f\n_cell.angle_beta %.3f\n_cell.angle_gamma %.3f\n", CELL[3], CELL[4], CELL[5]);
  std::fprintf(cif, "_symmetry.space_group_name_H-M 'P 1 21/c 1'\n#\nloop_\n_refln.index_h\n_refln.index_k\n"
                    "_refln.index_l\n");
  std::fprintf(cif, intensities ? "_refln.intensity_meas\n_refln.intensity_sigma\n_refln.status\n"
                                : "_refln.F_meas_au\n_refln.F_meas_sigma_au\n_refln.status\n");
  // Last first: the order of the file must not matter.
  for (auto r = list.rbegin(); r != list.rend(); ++r) {
    if (intensities)
      std::fprintf(cif, "%d %d %d %.4f %.4f o\n", r->h, r->k, r->l, r->f * r->f, 2.0 * r->f * r->sigma);
    else
      std::fprintf(cif, "%d %d %d %.2f %.2f o\n", r->h, r->k, r->l, r->f, r->sigma);
  }
  return std::fclose(cif) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) return fail("usage: zone_fixture DIR [DMIN]");
  const std::string dir = argv[1];
  const double dmin = argc == 3 ? std::strtod(argv[2], nullptr) : 1.2;
  if (!(dmin >= 0.5)) return fail("DMIN must be at least 0.5");

  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_name("P 1 21/c 1");
  const gemmi::GroupOps ops = sg->operations();
  const gemmi::ReciprocalAsu asu(sg);
  const gemmi::UnitCell cell(CELL[0], CELL[1], CELL[2], CELL[3], CELL[4], CELL[5]);
  std::vector<Reflection> list;
  double largest = 0.0;
  const int n = static_cast<int>(CELL[2] / dmin) + 1;
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = -n; l <= n; ++l) {
        const gemmi::Op::Miller hkl{{h, k, l}};
        if ((h == 0 && k == 0 && l == 0) || !asu.is_in(hkl) || ops.is_systematically_absent(hkl)) continue;
        const double d = cell.calculate_d(hkl);
        if (d < dmin) continue;
        const double f = structure_factor(h, k, l, d);
        largest = std::max(largest, f);
        list.push_back(Reflection{h, k, l, f, 0.0});
      }
  for (Reflection &r : list) {
    r.f = std::max(0.5, std::round(r.f / largest * 3000.0) / 100.0);
    r.sigma = std::round(5.0 * r.f + 10.0) / 100.0;  // 5 % and 0.1
  }

  if (!write_mtz(dir + "/crystal.mtz", list)) return fail("the MTZ file could not be written (is CLIBD set?)");
  if (!write_shelx(dir, list)) return fail("the SHELX files could not be written");
  if (!write_cif(dir + "/crystal.cif", list, false) || !write_cif(dir + "/intensities.cif", list, true))
    return fail("the CIF files could not be written");
  FILE *zone = std::fopen((dir + "/crystal.h0l").c_str(), "w");
  if (!zone) return fail("crystal.h0l could not be written");
  for (const Reflection &r : list)
    if (r.k == 0) std::fprintf(zone, "%d %d %.2f %.2f\n", r.h, r.l, r.f, r.sigma);
  return std::fclose(zone) == 0 ? 0 : fail("crystal.h0l could not be written");
}
