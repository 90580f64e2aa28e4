// The ASCII reflection file read line by line and checked, with every refusal returned, not ended on.
#pragma once
#include <cstddef>  // for size_t
#include <string>   // for std::string
#include <vector>   // for std::vector

// What reading a reflection file came to. On success the cell, group, reflections and statistics are
// in the program state (a_real, b_real, gamma_degrees, plane_group, refl, nof_refl,
// nof_refl_unique, average_Fo, max_Fo).
struct ReflectionFileResult {
  bool ok = false;
  int line = 0;                    // line number of the refused line; 0 when the refusal is about the whole file
  std::string text;                // that line as read, made printable and shortened
  std::string message;             // why it was refused, ending in "Aborting." where the program ends
  std::vector<std::string> notes;  // warnings and merged repeats, in file order, to be shown
};

// Largest |F| taken: with 4000 records the Patterson sum of squares stays far inside float range.
constexpr double MAX_AMPLITUDE = 1.0e16;

// Reads the size bytes at data as a reflection file. Needs the plane-group table (fill_group_table).
ReflectionFileResult parse_reflection_file(const char *data, size_t size);
