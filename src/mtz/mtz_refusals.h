// The fixed words of every refusal of the MTZ conversion: the code makes its messages from these names, a
// failure message holds one of them, and the README's table of MTZ refusals shows each (the fuzz target
// and a test check both, against MTZ_REFUSALS).
#pragma once
#include "import/zone_refusals.h"  // for the refusals every conversion of a data file shares

// The file itself.
constexpr char CAN_NOT_OPEN[] = "Can not open ";
constexpr char NOT_AN_MTZ_FILE[] = " is not an MTZ file";
constexpr char LARGER_THAN_1_GB[] = " is larger than 1 GB";
constexpr char DAMAGED[] = " is damaged or cut short: ";
constexpr char TOO_FEW_COLUMNS[] = " columns; H, K, L, F and sigma(F) need at least five";
constexpr char NO_AMPLITUDE_COLUMN[] =
    " has no amplitude column (type F) nor intensity column (type J) followed by its sigma (type Q); its columns are";
constexpr char INDICES_NOT_WHOLE[] = ", whose indices are not all whole numbers";
// The CCP4 library and its symmetry file.
constexpr char CLIBD_MISSING[] = "CCP4 symbol missing : CLIBD not defined";
constexpr char LROPEN_FAILED[] = "MTZ error (lropen()). Abort.";
constexpr char NO_SPACE_GROUP[] = "No space group information in .mtz ? Abort.";
constexpr char CANNOT_READ_SYMMETRY_FILE[] = "Can not read the CCP4 symmetry file ";
constexpr char NOT_IN_SYMMETRY_FILE[] = " is not in the CCP4 symmetry file ";
constexpr char SYMMETRY_FILE_DAMAGED[] = " is damaged or cut short";
constexpr char UNSUPPORTED_SPACE_GROUP[] = "Unsupported space group.";
constexpr char CANNOT_START_LIBRARY[] = "Can not start the CCP4 library for ";

constexpr const char *MTZ_REFUSALS[] = {
    CAN_NOT_OPEN,
    NOT_AN_MTZ_FILE,
    LARGER_THAN_1_GB,
    DAMAGED,
    TOO_FEW_COLUMNS,
    NO_AMPLITUDE_COLUMN,
    CELL_IMPOSSIBLE,
    INDICES_NOT_WHOLE,
    CLIBD_MISSING,
    LROPEN_FAILED,
    NO_SPACE_GROUP,
    CANNOT_READ_SYMMETRY_FILE,
    NOT_IN_SYMMETRY_FILE,
    SYMMETRY_FILE_DAMAGED,
    UNSUPPORTED_SPACE_GROUP,
    UNRECOGNISED_ZONE_SELECTION,
    NO_CENTRIC_ZONE,
    ZONE_NOT_CENTRIC,
    CANNOT_START_LIBRARY,
    CANNOT_CREATE_FILE,
    // The zone's own refusals, as for every kind of data file.
    DATA_CELL_IMPOSSIBLE,
    NO_OBSERVATION_IN_ZONE,
    ALL_ABSENT,
    NONE_WITHIN_LIMITS,
    PROJECTED_CELL,
    AMPLITUDE_TOO_LARGE,
    NO_FINITE_AMPLITUDE,
    TOO_MANY_REFLECTIONS,
    INDEX_BEYOND_GRID,
    AMPLITUDES_ALL_BUT_ZERO,
};
