// Conversion of one centric zone of an MTZ file into the ASCII reflection file "from_mtz.in".
#pragma once
#include <string>              // for std::string
#include "import/zone_file.h"  // for ResolutionRange

// Converts name into "from_mtz.in" within the limits; ends the program with status 1 when it cannot.
void do_mtz(const char *name, const ResolutionRange &limits);

// The whole conversion after its opening line, giving back its failure message instead of ending the
// program (for tests and the fuzzer). On success target holds the converted file and the result is
// empty; on failure target is left as it was. read_zone answers the zone question (false: no number).
// The CCP4 library runs in a child process that is stopped after `seconds` without any word from it.
std::string convert_mtz(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                        int seconds, const ResolutionRange &limits = {});
