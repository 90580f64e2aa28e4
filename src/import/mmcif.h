// Reflections in CIF: mmCIF structure factors, the first reflection block with amplitudes
// (_refln.F_meas_au), else the first with intensities (_refln.intensity_meas), with the cell and the space
// group of that block; else the small-molecule kinds of import/journal.h.
#pragma once
#include <cstddef>             // for size_t
#include <string>              // for std::string
#include "import/zone_file.h"  // for ZoneData, ResolutionRange

// Largest file read: a structure-factor file of a large crystal at high resolution.
constexpr size_t MAX_CIF_BYTES = 128u << 20;

// Reads the file name into data. Returns "" or the message that says why it cannot be used.
std::string read_mmcif(const std::string &name, ZoneData *data);

// The whole conversion of name into target (convert_data_file).
std::string convert_mmcif(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                          const ResolutionRange &limits = {});

// Converts name into target within the limits, announced as a file of that kind ("mmCIF", "CIF"); ends
// the program with status 1 when it cannot.
void do_cif(const char *name, const char *target, const char *kind, const ResolutionRange &limits);
