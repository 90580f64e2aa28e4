// The one check of a cell: a crystal's six parameters and a plane cell's three.
#include <gtest/gtest.h>
#include <cfloat>       // for DBL_MAX
#include <cmath>        // for NAN
#include <string>       // for std::string
#include "core/cell.h"  // for cell_fault, cell_problem, plane_cell_fault, CellFault

TEST(Cell, TheFirstFaultOfACrystalCell) {
  const struct Case {
    const char *label;
    double cell[6];
    CellFault fault;
    const char *problem;
  } cases[] = {
      {"monoclinic", {10, 12, 14, 90, 105, 90}, CellFault::NONE, ""},
      {"a parameter that is no number",
       {10, NAN, 14, 90, 90, 90},
       CellFault::NOT_A_NUMBER,
       "a cell parameter is not a number"},
      {"a length below 0.5 A",
       {0.4, 12, 14, 90, 90, 90},
       CellFault::LENGTH,
       "a cell length is not between 0.5 and 10000 A"},
      {"a length above 10000 A",
       {10, 12, 10001, 90, 90, 90},
       CellFault::LENGTH,
       "a cell length is not between 0.5 and 10000 A"},
      {"an angle of 180", {10, 12, 14, 90, 180, 90}, CellFault::ANGLE, "a cell angle is not between 0 and 180 degrees"},
      // alpha + beta = gamma: the three edges lie in one plane (volume factor 0 by hand).
      {"angles with no volume", {10, 12, 14, 60, 60, 120}, CellFault::NO_VOLUME, "the cell angles make no cell"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(cell_fault(c.cell), c.fault);
    EXPECT_EQ(cell_problem(c.cell), c.problem);
  }
  // Other bounds on the lengths: any positive length.
  const double small[6] = {0.1, 0.1, 0.1, 90, 90, 90}, zero[6] = {0, 1, 1, 90, 90, 90};
  EXPECT_EQ(cell_fault(small, 1e-300, DBL_MAX), CellFault::NONE);
  EXPECT_EQ(cell_fault(zero, 1e-300, DBL_MAX), CellFault::LENGTH);
}

TEST(Cell, APlaneCellThatCanBeDrawn) {
  const struct Case {
    const char *label;
    double a, b, gamma;
    CellFault fault;
  } cases[] = {
      {"square", 10, 10, 90, CellFault::NONE},
      {"the least lengths and angle", 0.5, 0.5, 20, CellFault::NONE},
      {"a below 0.5 A", 0.49, 10, 90, CellFault::LENGTH},
      {"b above 10000 A", 10, 10000.5, 90, CellFault::LENGTH},
      {"a length that is no number", NAN, 10, 90, CellFault::LENGTH},
      {"gamma below 20 degrees", 10, 10, 19.9, CellFault::ANGLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(plane_cell_fault(c.a, c.b, c.gamma), c.fault);
  }
}
