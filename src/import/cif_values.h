// What every reader of CIF files shares: the text parsed with gemmi's reason for a refusal, the numbers
// of a block's pairs (its cell, its space-group number), and the values of a reflection loop taken
// strictly: a number, unknown (? or .), or a refusal that names the line of the file and the value.
#pragma once
#include <cstddef>             // for size_t
#include <exception>           // for std::exception
#include <gemmi/cif.hpp>       // for gemmi::cif::Block, gemmi::cif::Item
#include <gemmi/symmetry.hpp>  // for gemmi::SpaceGroup
#include <string>              // for std::string

struct ZoneData;  // import/zone_file.h

// Runs work, which calls gemmi (its parser, its making of a structure from a block): false, with the first
// line of gemmi's reason in why, when gemmi throws.
template <typename Work>
bool gemmi_succeeds(Work &&work, std::string *why) {
  try {
    work();
    return true;
  } catch (const std::exception &e) {
    const std::string what = e.what();
    *why = what.substr(0, what.find('\n'));
    return false;
  }
}

// The cell's tags in the core dictionary of small-molecule files and in mmCIF, a, b, c, alpha, beta, gamma.
extern const char *const CORE_CELL_TAGS[6];
extern const char *const MMCIF_CELL_TAGS[6];

// A number of the block's pairs, NaN when it is missing or not a number.
double pair_number(const gemmi::cif::Block &block, const char *tag);

// The block's cell by the six tags: false when any of its numbers is missing.
bool block_cell(const gemmi::cif::Block &block, const char *const tags[6], double cell[6]);

// The words of a refusal of a block without its cell: " gives no cell (_cell_length_a ... _cell_angle_gamma)".
std::string no_cell(const char *const tags[6]);

// The space group of an International Tables number read from a CIF; nullptr for one that is no whole
// number from 1 to 230.
const gemmi::SpaceGroup *group_of_number(double number);

// What one value of a loop is.
enum class CifValue { NUMBER, UNKNOWN, BAD };

// Reads raw (a value as the file writes it) into *number: NUMBER for a finite number (a standard
// uncertainty in parentheses allowed), UNKNOWN for ? and ., BAD for anything else (a decimal comma, nan, inf).
CifValue cif_value(const std::string &raw, double *number);

// The line of content on which value number n (from 0, row by row) of the loop item stands; 0 when it
// cannot be found.
int loop_value_line(const std::string &content, const gemmi::cif::Item &loop, size_t n);

// The refusal of a value of a loop that is no number: "NAME, line L: the value "V" of TAG is not a number".
std::string not_a_number(const std::string &name, const std::string &content, const gemmi::cif::Item &loop,
                         size_t row, size_t column);

// The loop item of block that holds tag, or nullptr.
const gemmi::cif::Item *loop_item(const gemmi::cif::Block &block, const std::string &tag);

// The columns of a reflection loop: h, k, l, the value and its sigma (indices of the loop's tags).
struct ReflectionColumns {
  int h, k, l, value, sigma;
};

// Reads every row of the reflection loop item of the file name (its text content) into data's
// observations: a row whose value or sigma is ? or . is not measured and left out, one with a negative
// sigma is counted in data, and anything else that is no number, or an index that is no whole number up to
// 100000, is refused with where and the row. data->intensities must be set. Returns "" or the refusal.
std::string read_reflection_rows(const gemmi::cif::Item &item, const ReflectionColumns &columns,
                                 const std::string &name, const std::string &content, const std::string &where,
                                 ZoneData *data);
