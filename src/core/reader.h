// The command line and the reading of the reflection file.
#pragma once
#include <cstddef>  // for size_t
#include <string>  // for std::string

// What the command line asks for.
struct Arguments {
  bool help = false;           // --help or -h: write the usage text and end with status 0
  bool version = false;        // --version: write the version and end with status 0
  bool usage = false;          // write the usage text and end with status 1
  bool convert = false;        // convert convert_file (MTZ, SHELX or mmCIF) into `input` first
  std::string convert_file;
  float res_low = 1.0e10f;     // resolution limits of the conversion, Angstrom
  float res_high = 0.0f;
  bool default_input = false;  // no file named: "tavelin.in"
  std::string input;           // the reflection file to read
  int patt_stupid = 0;         // WORD beginning with P or p (and naming no file)
  int two_patt = 0;            // WORD beginning with 2 (and naming no file)
  bool with_phases = false;    // a phase list follows the reflection file (its name may be empty)
  std::string phases;          // the phase list to start from
  std::string answers;         // --answers FILE: the signs file K checks against; "" for the one beside the data
};

// Interprets the argument vector (argv[0] is the program name). A first word that names an existing
// file is the reflection file, whatever letter it begins with. "--answers FILE" may stand anywhere; the
// other arguments keep their meaning without it.
Arguments parse_arguments(int argc, const char *const *argv);

// True when the argument names an MTZ file: at least four characters ending in ".mtz", any case.
bool is_mtz_name(const char *arg);
// The file a data file of another program is converted into: "from_mtz.in" for an MTZ file,
// "from_hkl.in" for a SHELX ".hkl" or ".fcf" file, "from_cif.in" for a ".cif" file (any case); nullptr
// for any other name.
const char *converted_name(const char *arg);
// Whether the data file name is read as CIF: a ".cif" file, or a ".hkl" or ".fcf" file whose first
// non-blank line begins with "#", "data_" or "loop_" (a journal's reflection file is CIF whatever its name).
bool is_cif_data(const char *name);

// Writes the two usage lines with the program name to standard output.
void print_usage(const char *program);
// Writes the program's name and version to standard output.
void print_version();

// Largest reflection file read: far more than 4000 reflection lines need.
constexpr size_t MAX_INPUT_BYTES = 16u << 20;

// Reads and checks the reflection file into the table and shows its warnings and statistics; a
// refusal names the line and is fatal. default_name selects the wording for "tavelin.in" taken by default.
void read_reflection_file(const char *name, bool default_name);
