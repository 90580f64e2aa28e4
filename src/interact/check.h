// Checking the signs on the screen against the true signs of a signs file (key K), and the true signs of
// the reflections as the ranking of a permutation run needs them.
#pragma once
#include <string>  // for std::string

// Sets answers_file: named when it is not empty (--answers), else the data file's name with its ending
// ".in" (if any) replaced by ".signs", in the data file's directory; "" when the name does not fit.
void name_answers_file(const char *named, const char *data_file);

// The true sign of every reflection as read (0 .. nof_refl_unique - 1) from the signs file answers_file
// into truth: +1 or -1, 0 where the file gives none (a line of a reflection that is not in the data is
// passed over). false when there is no such file, with why empty, or when it cannot be used, with the
// reason in why (the file and line, a line feed, then what is wrong). A file cannot be used that gives one
// reflection (or its copy) both signs, that its head says was made for another plane group or cell, or
// that gives no sign of a reflection of the data.
bool read_answers(signed char *truth, std::string *why);

// The sign factor (+1, -1) of reflection as read u when the origin moves by the half-cell shift.
int origin_factor(const int shift[2], int u);

// The number of reflections as read u with counted[u] (signed ones) whose signs agree with truth when the
// origin moves by the shift, of *total compared (those with a true sign).
int agreement(const signed char *truth, const bool *counted, const int shift[2], int *total);

// Key K: the first press says how many signed reflections agree with the true signs, "N of M signs
// agree.", at the best of the allowed origins; a second within two seconds rings the circles of the wrong
// ones; a third shows the map of the true signs (at that origin; U takes it back). With nothing signed
// every press says only that.
void check_key();

// Before any press of the device acts: takes the rings of the wrong signs away, and a press of another
// device than K ends the sequence of K presses.
void check_press(int device);
