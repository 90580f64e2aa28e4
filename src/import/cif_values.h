// Values of a CIF reflection loop taken strictly: a number, unknown (? or .), or a refusal that names the
// line of the file and the value.
#pragma once
#include <cstddef>        // for size_t
#include <gemmi/cif.hpp>  // for gemmi::cif::Block, gemmi::cif::Item
#include <string>         // for std::string

struct ZoneData;  // import/zone_file.h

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
