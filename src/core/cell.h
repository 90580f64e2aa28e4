// The cell of a crystal or of a plane projection checked against the bounds the program takes: the one
// check of a cell.
#pragma once
#include <string>  // for std::string

// Cell lengths (Angstrom) and the least angle of a plane cell (degrees) that make a drawable cell.
constexpr double MIN_CELL_LENGTH = 0.5;
constexpr double MAX_CELL_LENGTH = 10000.0;
constexpr double MIN_GAMMA = 20.0;

// What is wrong with a cell, the first of these found.
enum class CellFault {
  NONE,
  NOT_A_NUMBER,  // a parameter that is not finite
  LENGTH,        // a length outside the bounds
  ANGLE,         // a crystal's angle not strictly between 0 and 180 degrees; a plane cell's gamma below MIN_GAMMA
  NO_VOLUME,     // angles that make no cell of positive volume
};

// The fault of the cell a, b, c, alpha, beta, gamma (Angstrom, degrees) with lengths from least to most.
CellFault cell_fault(const double cell[6], double least = MIN_CELL_LENGTH, double most = MAX_CELL_LENGTH);

// Why the cell a, b, c, alpha, beta, gamma is no crystal cell, or "" when it is one; lengths must lie
// within those of a reflection file (0.5 to 10000 A).
std::string cell_problem(const double cell[6]);

// The fault of the plane cell a, b, gamma as a reflection file gives it: LENGTH or ANGLE (gamma below
// MIN_GAMMA), else NONE.
CellFault plane_cell_fault(double a, double b, double gamma);
