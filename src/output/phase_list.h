// Reading a phase list back: the text that write_out puts into phased.out_N, checked line by line.
#pragma once
#include <cstddef>       // for size_t
#include "core/state.h"  // for MAX_REFL

constexpr int PHASE_LINE_MAX = 200;  // longest line accepted, in bytes
// Largest phase list read: a full table of the longest lines.
constexpr size_t PHASE_FILE_MAX = static_cast<size_t>(MAX_REFL) * (PHASE_LINE_MAX + 2);
constexpr int PHASE_WHY_SIZE = 120;  // room for the reason a list is refused

// One line of a phase list: h k |F| sigF phase.
struct PhaseEntry {
  int h, k;          // indices as written
  double F;          // |F| as written
  double tolerance;  // half a unit of the last decimal written for |F|
  int sign;          // +1 for phase 0, -1 for phase 180
  int line;          // line number in the file, from 1
};

struct PhaseList {
  int count;                     // entries in use
  PhaseEntry entries[MAX_REFL];  // in the order of the file
};

// Parses the text of a phase list (size bytes, no terminator needed). On a bad line returns false
// with its number (from 1) in *bad_line and the reason, a sentence, in why.
bool parse_phase_list(const char *text, size_t size, PhaseList *list, int *bad_line, char (&why)[PHASE_WHY_SIZE]);

// Reads and parses the named file; false with the reason in why and the line in *bad_line (0 when
// the file as a whole is at fault: it cannot be opened or is too large).
bool read_phase_list(const char *name, PhaseList *list, int *bad_line, char (&why)[PHASE_WHY_SIZE]);
