// SHELX data: a reflection file data.hkl (HKLF 4 intensities or HKLF 3 amplitudes) with the instruction
// file data.ins or data.res beside it for the cell and the symmetry.
#pragma once
#include <cstddef>              // for size_t
#include <string>               // for std::string
#include "import/zone_file.h"   // for ZoneData, ResolutionRange

// Largest files read: a reflection file of two million lines, an instruction file of a large structure.
constexpr size_t MAX_HKL_BYTES = 64u << 20;
constexpr size_t MAX_INS_BYTES = 4u << 20;

// Reads the reflection file name and its instruction file into data. Returns "" or the message that
// says why they cannot be used.
std::string read_shelx(const std::string &name, ZoneData *data);

// Reads the cell, LATT, SYMM and HKLF of instruction text (the content of a .ins or .res file; name
// for the messages) into data's cell, ops, group_name and intensities, and HKLF's scale factor into scale.
// Returns "" or the message that says why the text cannot be used.
std::string read_shelx_instructions(const std::string &name, const std::string &content, ZoneData *data,
                                    double *scale);

// Reads the reflection text of HKLF 4 (data->intensities) or HKLF 3 into data->observations, each value
// and sigma times scale. Returns "" or the message that says why it cannot be used.
std::string read_shelx_reflections(const std::string &name, const std::string &content, double scale, ZoneData *data);

// The whole conversion of name into target (convert_data_file).
std::string convert_shelx(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                          const ResolutionRange &limits = {});

// Converts name into "from_hkl.in" within the limits; ends the program with status 1 when it cannot.
void do_shelx(const char *name, const ResolutionRange &limits);
