// The stored combinations and the signs of the last session kept between runs in a small text file,
// "<data file name>.keys", in the working directory beside the phase sets.
#pragma once
#include "core/state.h"  // for MAX_REFL

// Names the keys file after the data file's name without its directories; a name too long for a
// path leaves none.
void name_keys_file(const char *data_file);
// At start-up, with the table unsigned and its geometry set: fills the slots and takes the kept
// session from the keys file when it was written for the same reflections; otherwise says why it is
// not used (and marks it to be set aside). No file: nothing.
void load_keys_file();
// Writes every filled slot and the kept session to the keys file, replacing it whole at once (through
// a symbolic link, keeping its permissions); an unusable file found at start-up is set aside first.
// Says so when it cannot.
void save_keys_file();
// At leaving: the signs and F(000) on the screen become the kept session, and the file is written.
// With no sign on the screen the session kept before stays.
void keep_session();
// Gives the table the signs and F(000) of the kept session, and no other signs.
void apply_kept_session();

// What a keys file holds, as read; the reading itself, without the table or any message.
constexpr int KEPT_SESSION = 12;  // the row after the twelve slots: the signs of the last session
struct KeysContent {
  unsigned long long fingerprint;   // of the reflections it was written for
  int nof_unique;                   // reflections it was written for
  bool filled[13];                  // slots it holds, and whether it holds a session
  float f000[13];                   // F(000) of each
  signed char signs[13][MAX_REFL];  // per row and reflection as read: +1, -1, 0 for no sign
};
// Parses the text of a keys file, refusing an F(000) larger in size than f000_limit; false with the
// number of the first bad line in *bad_line.
bool parse_keys_file(const char *text, unsigned long size, float f000_limit, KeysContent *content, int *bad_line);
// The fingerprint of the reflections of the table: count, plane group, and each h, k and |F| as read.
unsigned long long reflections_fingerprint();
