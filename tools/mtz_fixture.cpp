// Writes small MTZ test files through the CCP4 library's own writer.
// Usage: mtz_fixture OUT.mtz SPACEGROUP a b c alpha beta gamma [NCOLS | LABEL:TYPE,LABEL:TYPE,...]
// Reads one reflection per line from standard input: one number per column, "nan" marking a
// missing value. The columns are H K L F SIGF X6 X7 ... (NCOLS of them, default 5), or those
// listed with their types after H K L. SPACEGROUP 0 writes a file that carries the operators of
// P1 but the space-group number 0.
#include <ccp4/cmtzlib.h>  // for MtzMalloc, MtzAddXtal, MtzAddDataset, MtzAddColumn, ccp4_lwrefl, MtzPut
#include <cmath>           // for NAN
#include <cstdio>          // for fprintf, scanf
#include <cstdlib>         // for strtof, strtol
#include <string>          // for std::string, std::to_string
#include <vector>          // for std::vector
#include "mtz_symmetry.h"  // for set_mtz_symmetry

using namespace CMtz;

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
  std::vector<std::string> labels = {"H", "K", "L", "F", "SIGF"}, types = {"H", "H", "H", "F", "Q"};
  const std::string columns = argc == 10 ? argv[9] : "5";
  if (columns.find(':') != std::string::npos) {
    labels.resize(3);
    types.resize(3);
    size_t start = 0;
    while (start <= columns.size()) {
      size_t end = columns.find(',', start);
      if (end == std::string::npos) end = columns.size();
      const std::string item = columns.substr(start, end - start);
      const size_t colon = item.find(':');
      if (colon == std::string::npos) return fail("a column must be given as LABEL:TYPE");
      labels.push_back(item.substr(0, colon));
      types.push_back(item.substr(colon + 1));
      start = end + 1;
    }
  } else {
    const int n = static_cast<int>(std::strtol(columns.c_str(), nullptr, 10));
    if (n < 1 || n > 200) return fail("NCOLS must be 1..200");
    labels.resize(static_cast<size_t>(n));
    types.resize(static_cast<size_t>(n));
    for (int i = 5; i < n; ++i) {
      labels[static_cast<size_t>(i)] = "X" + std::to_string(i + 1);
      types[static_cast<size_t>(i)] = "R";
    }
  }
  const int ncol = static_cast<int>(labels.size());

  MTZ *mtz = MtzMalloc(0, nullptr);
  ccp4_lwtitl(mtz, "tavelin test fixture", 0);

  // Space group 0 cannot be written directly: write P1 and clear the number afterwards.
  if (!set_mtz_symmetry(mtz, spacegroup == 0 ? 1 : spacegroup)) return fail("space group not found in the symmetry library");
  if (spacegroup == 0) mtz->mtzsymm.spcgrp = 0;

  MTZXTAL *base_xtal = MtzAddXtal(mtz, "HKL_base", "HKL_base", cell);
  MTZSET *base_set = MtzAddDataset(mtz, base_xtal, "HKL_base", 0.0f);
  MTZXTAL *xtal = MtzAddXtal(mtz, "crystal", "project", cell);
  MTZSET *set = MtzAddDataset(mtz, xtal, "native", 1.0f);

  std::vector<MTZCOL *> cols(ncol);
  for (int i = 0; i < ncol; ++i)
    cols[i] = MtzAddColumn(mtz, i < 3 ? base_set : set, labels[i].c_str(), types[i].c_str());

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
