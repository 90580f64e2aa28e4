// The fixed words of every refusal of the MTZ conversion: a failure message holds one of them, and the
// README's table of MTZ refusals shows each (the fuzz target and a test check both).
#pragma once

constexpr const char *MTZ_REFUSALS[] = {
    "Can not open ",
    " is not an MTZ file. Abort.",
    " is larger than 1 GB. Abort.",
    " is damaged or cut short: ",
    " columns; H, K, L, F and sigma(F) need at least five. Abort.",
    " has no amplitude column (type F) followed by its sigma (type Q); its columns are",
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
};
