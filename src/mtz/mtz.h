// Conversion of one centric zone of an MTZ file into the ASCII reflection file "from_mtz.in".
#pragma once

// Converts name into "from_mtz.in"; ends the program with status 1 when it cannot.
void do_mtz(const char *name);
