// The fixed words of the refusals every conversion of a data file shares (the cell, the zone, the file
// written): the code makes its messages from these, and the list of MTZ refusals (mtz/mtz_refusals.h),
// which the README's table and the MTZ fuzzer are checked against, names them.
#pragma once

// A cell that is none: "NAME: the cell is impossible: WHY. Abort." (after the line, block or file).
constexpr char CELL_IMPOSSIBLE[] = ": the cell is impossible: ";
// The cell of the data as the conversion is given it: "The cell of the data is impossible: WHY. Abort."
constexpr char DATA_CELL_IMPOSSIBLE[] = "The cell of the data is impossible: ";
// The zone question.
constexpr char UNRECOGNISED_ZONE_SELECTION[] = "Unrecognised zone selection. Abort.";
constexpr char NO_CENTRIC_ZONE[] = " is centric, so none projects onto a plane group this program works in";
constexpr char ZONE_NOT_CENTRIC[] = " is not centric; the centric zone";
// A zone that keeps nothing.
constexpr char NO_OBSERVATION_IN_ZONE[] = "None of the ";
constexpr char ALL_ABSENT[] = " is systematically absent";
constexpr char NONE_WITHIN_LIMITS[] = "No reflection of zone ";
// What the reader of reflection files would refuse.
constexpr char PROJECTED_CELL[] = "The projected cell of zone ";
constexpr char AMPLITUDE_TOO_LARGE[] = ", above the 1e16 a reflection file may hold";
constexpr char NO_FINITE_AMPLITUDE[] = " has no finite amplitude and sigma";
constexpr char TOO_MANY_REFLECTIONS[] = " unique reflections within the limits, more than the ";
constexpr char INDEX_BEYOND_GRID[] = " has an index beyond 170, the largest the map's grid of 1024 points holds";
constexpr char AMPLITUDES_ALL_BUT_ZERO[] = " are all but zero (mean ";
// The file written: "Can not create the file "NAME": WHY. Abort."
constexpr char CANNOT_CREATE_FILE[] = "Can not create the file \"";
