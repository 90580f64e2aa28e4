// One zone of a 3-D data set written as the program's reflection file: the zone question, every
// observation put at its symmetry copies in the zone, the merging of equivalent observations,
// intensities made amplitudes, and the reflection file's own checks made before anything is written.
// Shared by every conversion of a data file.
#pragma once
#include <array>               // for std::array
#include <functional>          // for std::function
#include <gemmi/symmetry.hpp>  // for gemmi::GroupOps
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <string>              // for std::string
#include <vector>              // for std::vector

struct ZoneProjection;  // import/zone.h

// One observed reflection as a file gives it.
struct Observation {
  int h, k, l;
  double value;  // I or F
  double sigma;  // its standard deviation, not negative
};

// The resolution limits of a conversion in Angstrom: the reflections with high <= d <= low are kept. The
// defaults keep every reflection.
struct ResolutionRange {
  float low = 1.0e10f;
  float high = 0;
};

// The largest value or sigma a reader takes: far beyond any measurement, and its square stays finite.
constexpr double MAX_VALUE = 1.0e20;

// What a reader gives the conversion.
struct ZoneData {
  gemmi::UnitCell cell;
  gemmi::GroupOps ops;
  std::string group_name;                 // the space group as the messages name it
  bool intensities = false;               // values are I and sigma(I), else F and sigma(F)
  std::vector<Observation> observations;  // every observation of the file, at whatever index it is kept
  int negative_sigmas = 0;                // observations left out for a negative sigma
};

// The message of a refused file: why, after three blank lines, and "Abort.".
std::string refusal(const std::string &why);
// The message of a refusal the first conversion of MTZ files framed its own way, kept as it was: text
// after `before` line feeds and before `after` ones.
std::string refusal(int before, const std::string &text, int after);

// A reader of one kind of data file: fills data from the file name, or says why it cannot.
using Reader = std::string (*)(const std::string &name, ZoneData *data);

// Reads name and writes the zone read_zone chooses to target, within the limits: "" on success, else the
// failure message, with target left as it was.
std::string convert_data_file(Reader read, const std::string &name, const std::string &target,
                              bool (*read_zone)(int *zone), const ResolutionRange &limits = {});

// Says which kind of file is converted ("SHELX file defined on input ..."), runs convert, the conversion
// with the zone question on standard input, and ends the program with status 1 and its message on failure.
void run_conversion(const char *kind, const std::function<std::string()> &convert);
// The same for the conversion of name into target through read.
void run_conversion(const char *kind, Reader read, const char *name, const char *target,
                    const ResolutionRange &limits);

// Answers the zone question from standard input: only a line that is 1, 2 or 3 (blanks around it
// allowed) is an answer; any other line asks again. False at the end of the input, or, with nothing
// read, once leaving is asked for.
bool read_zone_from_stdin(int *zone);

// The refusal of a cell a, b, c, alpha, beta, gamma that is no crystal cell (core/cell.h's check), said of
// where ("NAME, block B: the cell is impossible: WHY. Abort."); "" when it is one.
std::string impossible_cell(const std::string &where, const double cell[6]);

// Writes text to standard output at once: a conversion's messages and its zone question.
void say(const std::string &text);

// Asks the zone question and reads the answer through read_zone into *choice: "" or the refusal of an
// answer that is none of 1, 2 and 3.
std::string ask_zone(bool (*read_zone)(int *zone), int *choice);

// Writes to standard output the space group with its cell (and a warning when the cell lacks the group's
// symmetry), then each of the three zones, centric or not; returns the zones in the order hk0, 0kl, h0l.
std::array<ZoneProjection, 3> list_zones(const std::string &group_name, const gemmi::UnitCell &cell,
                                         const gemmi::GroupOps &ops);

// The refusal when no zone is centric, else "".
std::string no_centric_zone(const std::array<ZoneProjection, 3> &zones, const std::string &group_name);

// The refusal when zone number choice (1..3) is not centric, naming the zones that are; else "".
std::string zone_not_centric(const std::array<ZoneProjection, 3> &zones, int choice);

// One line of a reflection file: the projection's indices, |F| and sigma(F).
struct ZoneRow {
  std::array<int, 2> index;
  double f, sigma;
};

// Writes the reflection file target of the zone (its cell and plane group, then the rows in order),
// replacing target only when it is complete: false, with the reason in why, when it cannot.
bool write_zone_rows(const ZoneProjection &zone, const std::vector<ZoneRow> &rows, const std::string &target,
                     std::string *why);

// Writes to standard output the zones of the group, each centric or not, asks which one to take when
// more than one is centric (read_zone gives the answer), and writes that zone with write_zone. Returns ""
// or the message that says why nothing was written.
std::string write_zone_file(const ZoneData &data, const std::string &target, bool (*read_zone)(int *zone),
                            double res_low, double res_high);

// Writes the zone's unique reflections with res_high <= d <= res_low to target as a reflection file,
// replacing it only when it is complete. Every observation counts at each of its symmetry copies (by the
// space group's operators and Friedel's law) that lies in the zone; the copies are reduced by the plane
// group, and one observation counts once for each reflection it gives. The systematic absences are left
// out; equivalent observations are merged by their weighted mean; intensities become amplitudes. What the
// program's reader of reflection files would refuse (the cell, the amplitudes, the number of reflections,
// an index past the grid) is refused here, and so is a zone that keeps nothing. Returns "" or why nothing
// was written.
std::string write_zone(const ZoneData &data, const ZoneProjection &zone, const std::string &target, double res_low,
                       double res_high);

// The amplitude of a centric reflection measured as intensity i with standard deviation sigma > 0, with
// the mean intensity wilson > 0 of its resolution shell: the posterior mean of |F| and its standard
// deviation (French and Wilson, 1978), going over smoothly into sqrt(i) and sigma / (2 sqrt(i)) for strong
// intensities (i from 3 to 5 sigma).
void amplitude_of_intensity(double i, double sigma, double wilson, double *f, double *sigma_f);
