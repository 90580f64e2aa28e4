// A written phase set read back into the table: at start-up from the command line, or on key L.
#pragma once
#include <string>  // for std::string

// Gives the table the signs of the phase list name, with their symmetry copies, and no others;
// F(000) stays. A list that does not fit the data changes nothing: false, after a message line that
// names the file and the line, with the fault in why for the caller to show.
bool read_phase_set(const char *name, std::string *why);

// Key L: offers the signs of the last session kept in the keys file, the first time; then the newest
// phased.out_N of the working directory. A second L takes what was offered, records the change for
// undo and shows its map.
void phase_set_key();

// Name of the newest phased.out_N in the working directory into name; false when there is none.
bool newest_phase_list(char *name, int size);
