// The fixture tools' one way to give an MTZ file a space group: the CCP4 library's own table of it.
#pragma once
#include <ccp4/cmtzlib.h>  // for CMtz::MTZ, CMtz::ccp4_lwsymm
#include <ccp4/csymlib.h>  // for CSym::ccp4spg_load_by_ccp4_num, CSym::ccp4spg_free
#include <string>          // for std::string

// Sets the symmetry of mtz to space group number (CCP4 numbering) as syminfo.lib lists it (CLIBD must
// be set); false when the library does not know the group.
inline bool set_mtz_symmetry(CMtz::MTZ *mtz, int number) {
  CSym::CCP4SPG *sg = CSym::ccp4spg_load_by_ccp4_num(number);
  if (!sg) return false;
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
  // The library's point-group text reads "PG2" style in the file; drop blanks it may carry.
  std::string point_group;
  for (char ch : std::string(sg->point_group))
    if (ch != ' ') point_group += ch;
  CMtz::ccp4_lwsymm(mtz, sg->nsymop, sg->nsymop_prim, rsym, lattice, number, &name[0], &point_group[0]);
  CSym::ccp4spg_free(&sg);
  return true;
}
