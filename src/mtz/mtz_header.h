// The checks of an MTZ file before the CCP4 library sees it: its header, read here, and the library's
// symmetry file. The library loops for ever on some damaged headers and writes through null pointers on
// others, so nothing reaches it that these checks have not passed.
#pragma once
#include <string>  // for std::string

constexpr int MAX_SYMOPS = 192;  // the largest space groups

// What the conversion needs to know of the file from its header.
struct Layout {
  int ncol = 0;              // columns of each reflection record
  long nref = 0;             // reflection records
  int f_column = -1;         // the amplitude (or intensity) column, 0-based
  int sigma_column = -1;     // its standard deviation
  bool intensities = false;  // the file has no amplitudes: the columns are I and sigma(I)
  std::string labels;        // the two columns' labels, for the message
};

// Opens the MTZ file name for reading into *fd: a regular file of at most 1 GB; else the message, with
// *fd -1.
std::string open_mtz(const std::string &name, int *fd);

// The refusal of a damaged file: "NAME is damaged or cut short: WHY. Abort.".
std::string damaged(const std::string &name, const std::string &why);

// Reads and checks the file's header (its records, datasets, columns, history and batch headers) and
// chooses the amplitude column: "" with the layout filled in, or the refusal.
std::string check_mtz_header(const std::string &name, Layout *layout);

// A cell the library can be given: positive finite lengths, angles strictly between 0 and 180 degrees.
bool sound_cell(const double cell[6]);

// The file the library reads its symmetry from: SYMINFO if set, else syminfo.lib under clibd.
std::string symmetry_library_path(const char *clibd);

// Checks that the symmetry file at path holds the space group's whole entry, operators included: "" or
// the refusal.
std::string check_symmetry_library(const std::string &path, int spacegroup);

// The refusal of a symmetry file whose entry is damaged or cut short.
std::string symmetry_file_damaged(const std::string &path);
