// The true signs of a data set as a signs file gives them: "h k s" lines, s = +1 or -1, and # comments.
#pragma once
#include <cstddef>  // for size_t
#include <string>   // for std::string
#include <vector>   // for std::vector

// One sign of the file, with the line that gives it.
struct TrueSign {
  int h, k;
  int sign;  // +1 or -1
  int line;  // 1-based
};

// What the head of a signs file says about the data it was made for: its line "# true signs for NAME: ..."
// naming the plane group ("plane group 8", or the name alone, "p2,") and the cell ("cell 9 10.5 90").
struct SignsHeader {
  int line = 0;         // that line, 0 when the file has none
  int plane_group = 0;  // 1 .. 17, 0 when not named
  bool has_cell = false;
  double a = 0, b = 0, gamma = 0;  // the cell, Angstrom and degrees, when has_cell
};

// Largest signs file read: far more than a line per reflection of the largest table needs, with comments.
constexpr size_t MAX_SIGNS_BYTES = 1u << 20;
// Largest index taken, as in the reflection file.
constexpr int MAX_SIGN_INDEX = 100000;

// Parses size bytes at data: blank lines and lines whose first word begins with # are skipped, every
// other line is h k s with whole numbers h and k (at most MAX_SIGN_INDEX in size) and s one of 1, +1 or -1.
// At most MAX_REFL signs. false, with the number of the refused line in *line (0 for the whole file) and
// the reason in why, when the text is not a signs file. header (may be null) receives what the head of
// the file says about its data.
bool parse_signs(const char *data, size_t size, std::vector<TrueSign> *signs, int *line, std::string *why,
                 SignsHeader *header = nullptr);

// Reads the regular file name (at most MAX_SIGNS_BYTES) through parse_signs: false, with the number of the
// refused line in *line (0 when the file as a whole cannot be read) and the reason in why ("no such file",
// "larger than 1 MB", the reason of parse_signs), when it cannot be used.
bool read_signs_file(const char *name, std::vector<TrueSign> *signs, int *line, std::string *why,
                     SignsHeader *header = nullptr);
