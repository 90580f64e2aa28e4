// The stored combinations kept between runs in a small text file, "<data file name>.keys", in the
// working directory beside the phase sets.
#pragma once
#include "core/state.h"  // for MAX_REFL

// Names the keys file after the data file's name without its directories; a name too long for a
// path leaves none.
void name_keys_file(const char *data_file);
// At start-up, with the table unsigned and its geometry set: fills the slots from the keys file when
// it was written for the same reflections; otherwise says why it is not used. No file: nothing.
void load_keys_file();
// Writes every filled slot to the keys file, replacing it whole at once; says so when it cannot.
void save_keys_file();

// What a keys file holds, as read; the reading itself, without the table or any message.
struct KeysContent {
  unsigned long long fingerprint;  // of the reflections it was written for
  int nof_unique;                  // reflections it was written for
  bool filled[12];                 // slots it holds
  float f000[12];                  // F(000) of each slot
  signed char signs[12][MAX_REFL];     // per slot and unique reflection: +1, -1, 0 for no sign
};
// Parses the text of a keys file; false with the number of the first bad line in *bad_line.
bool parse_keys_file(const char *text, unsigned long size, KeysContent *content, int *bad_line);
// The fingerprint of the reflections of the table: count, plane group, and each h, k and |F| as read.
unsigned long long reflections_fingerprint();
