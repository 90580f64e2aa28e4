// The fixed words of every refusal of the MTZ conversion: a failure message holds one of them, and the
// README's table of MTZ refusals shows each (the fuzz target and a test check both).
#pragma once

constexpr const char *MTZ_REFUSALS[] = {
    "Can not open ",
    " is not an MTZ file. Abort.",
    " is larger than 1 GB. Abort.",
    " is damaged or cut short: ",
    " columns; H, K, L, F and sigma(F) need at least five. Abort.",
    " has no amplitude column (type F) nor intensity column (type J) followed by its sigma (type Q); its columns are",
    ": the cell is impossible: ",
    ", whose indices are not all whole numbers. Abort.",
    "CCP4 symbol missing : CLIBD not defined. Abort.",
    "MTZ error (lropen()). Abort.",
    "No space group information in .mtz ? Abort.",
    "Can not read the CCP4 symmetry file ",
    " is not in the CCP4 symmetry file ",
    " is damaged or cut short. Abort.",
    "Unsupported space group.",
    "Unrecognised zone selection. Abort.",
    " is centric, so none projects onto a plane group this program works in. Abort.",
    " is not centric; the centric zone",
    "Can not start the CCP4 library for ",
    "Can not create the file \"",
    // The zone's own refusals, as for every kind of data file.
    "The cell of the data is impossible: ",
    "None of the ",
    " is systematically absent. Abort.",
    "No reflection of zone ",
    "The projected cell of zone ",
    ", above the 1e16 a reflection file may hold. Abort.",
    " has no finite amplitude and sigma. Abort.",
    " unique reflections within the limits, more than the ",
    " has an index beyond 170, the largest the map's grid of 1024 points holds",
    " are all but zero (mean ",
};
