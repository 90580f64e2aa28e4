// Writes small MTZ test files through the CCP4 library's own writer.
// Usage: mtz_fixture OUT.mtz SPACEGROUP a b c alpha beta gamma [NCOLS]
// Reads one reflection per line from standard input: NCOLS numbers (default 5, in the column
// order H K L F SIGF X6 X7 ...), "nan" marking a missing value. SPACEGROUP 0 writes a file
// that carries the operators of P1 but the space-group number 0.
#include <ccp4/cmtzlib.h>  // for MtzMalloc, MtzAddXtal, MtzAddDataset, MtzAddColumn, ccp4_lwsymm, ccp4_lwrefl, MtzPut
#include <ccp4/csymlib.h>  // for ccp4spg_load_by_ccp4_num, ccp4spg_free
#include <cmath>           // for NAN
#include <cstdio>          // for fprintf, scanf
#include <cstdlib>         // for strtof, strtol
#include <string>          // for std::string, std::to_string
#include <vector>          // for std::vector

using namespace CMtz;
using namespace CSym;

static int fail(const char *what) {
  std::fprintf(stderr, "mtz_fixture: %s\n", what);
  return 1;
}

// Reads one whitespace-separated value; "nan" (any case) gives NAN.
static bool read_value(float *v) {
  char word[64];
  if (std::scanf("%63s", word) != 1) return false;
  char *end = nullptr;
  *v = std::strtof(word, &end);
  return end != word && *end == '\0';
}

int main(int argc, char **argv) {
  if (argc != 9 && argc != 10)
    return fail("usage: mtz_fixture OUT.mtz SPACEGROUP a b c alpha beta gamma [NCOLS] < reflections");
  const int spacegroup = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  float cell[6];
  for (int i = 0; i < 6; ++i) cell[i] = std::strtof(argv[3 + i], nullptr);
  const int ncol = argc == 10 ? static_cast<int>(std::strtol(argv[9], nullptr, 10)) : 5;
  if (ncol < 1 || ncol > 200) return fail("NCOLS must be 1..200");

  MTZ *mtz = MtzMalloc(0, nullptr);
  ccp4_lwtitl(mtz, "tavelin test fixture", 0);

  // Space group 0 cannot be written directly: write P1 and clear the number afterwards.
  CCP4SPG *sg = ccp4spg_load_by_ccp4_num(spacegroup == 0 ? 1 : spacegroup);
  if (!sg) return fail("space group not found in the symmetry library");
  static float rsym[192][4][4];
  for (int i = 0; i < sg->nsymop; ++i) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) rsym[i][r][c] = sg->symop[i].rot[r][c];
      rsym[i][r][3] = sg->symop[i].trn[r];
      rsym[i][3][r] = 0.0f;
    }
    rsym[i][3][3] = 1.0f;
  }
  char lattice[2] = {sg->symbol_xHM[0], '\0'};
  std::string name = sg->symbol_xHM;
  std::string point_group = sg->point_group;
  // The library's point-group text reads "PG2" style in the file; drop blanks it may carry.
  std::string pg;
  for (char ch : point_group)
    if (ch != ' ') pg += ch;
  ccp4_lwsymm(mtz, sg->nsymop, sg->nsymop_prim, rsym, lattice, spacegroup == 0 ? 1 : spacegroup, name.data(),
              pg.data());
  ccp4spg_free(&sg);
  if (spacegroup == 0) mtz->mtzsymm.spcgrp = 0;

  MTZXTAL *base_xtal = MtzAddXtal(mtz, "HKL_base", "HKL_base", cell);
  MTZSET *base_set = MtzAddDataset(mtz, base_xtal, "HKL_base", 0.0f);
  MTZXTAL *xtal = MtzAddXtal(mtz, "crystal", "project", cell);
  MTZSET *set = MtzAddDataset(mtz, xtal, "native", 1.0f);

  static const char *labels[5] = {"H", "K", "L", "F", "SIGF"};
  static const char *types[5] = {"H", "H", "H", "F", "Q"};
  std::vector<MTZCOL *> cols(ncol);
  for (int i = 0; i < ncol; ++i) {
    if (i < 3) {
      cols[i] = MtzAddColumn(mtz, base_set, labels[i], types[i]);
    } else if (i < 5) {
      cols[i] = MtzAddColumn(mtz, set, labels[i], types[i]);
    } else {
      std::string label = "X" + std::to_string(i + 1);
      cols[i] = MtzAddColumn(mtz, set, label.c_str(), "R");
    }
  }

  std::vector<float> values(ncol);
  int iref = 0;
  for (;;) {
    int got = 0;
    while (got < ncol && read_value(&values[got])) ++got;
    if (got == 0) break;
    if (got < ncol) return fail("incomplete reflection line");
    ccp4_lwrefl(mtz, values.data(), cols.data(), ncol, ++iref);
  }

  if (MtzPut(mtz, argv[1]) != 1) return fail("MtzPut failed");
  MtzFree(mtz);
  return 0;
}
