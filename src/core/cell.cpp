// The one check of a cell against the program's bounds.
#include "core/cell.h"
#include <cmath>            // for cos, isfinite
#include "core/geometry.h"  // for pi

// Faults are tested in a fixed order (finite values, lengths, angles, volume), so a cell with
// several faults reports the first, e.g. a NaN length gives NOT_A_NUMBER, not LENGTH.
CellFault cell_fault(const double cell[6], double least, double most) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(cell[i])) return CellFault::NOT_A_NUMBER;
  for (int i = 0; i < 3; ++i)
    if (!(cell[i] >= least && cell[i] <= most)) return CellFault::LENGTH;
  for (int i = 3; i < 6; ++i)
    if (!(cell[i] > 0.0 && cell[i] < 180.0)) return CellFault::ANGLE;
  const double degree = pi / 180.0;
  // Example: all angles 90 give cosines 0 and factor 1, so NONE; all angles 120 give cosines -0.5
  // and factor 1 - 0.75 - 0.25 = 0, so NO_VOLUME.
  const double ca = std::cos(cell[3] * degree), cb = std::cos(cell[4] * degree), cg = std::cos(cell[5] * degree);
  // The volume factor: the angles must make a cell of positive volume.
  if (!(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6)) return CellFault::NO_VOLUME;
  return CellFault::NONE;
}

std::string cell_problem(const double cell[6]) {
  // Uses the default length bounds, 0.5 to 10000 A, which the length message repeats.
  switch (cell_fault(cell)) {
    case CellFault::NOT_A_NUMBER:
      return "a cell parameter is not a number";
    case CellFault::LENGTH:
      return "a cell length is not between 0.5 and 10000 A";
    case CellFault::ANGLE:
      return "a cell angle is not between 0 and 180 degrees";
    case CellFault::NO_VOLUME:
      return "the cell angles make no cell";
    case CellFault::NONE:
      break;
  }
  return "";
}

CellFault plane_cell_fault(double a, double b, double gamma) {
  // The comparisons are negated, so a NaN length or gamma fails them and yields LENGTH or ANGLE.
  if (!(a >= MIN_CELL_LENGTH && a <= MAX_CELL_LENGTH && b >= MIN_CELL_LENGTH && b <= MAX_CELL_LENGTH))
    return CellFault::LENGTH;
  if (!(gamma >= MIN_GAMMA)) return CellFault::ANGLE;
  return CellFault::NONE;
}
