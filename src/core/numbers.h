// Numbers read from words of text: the one reader of numbers, each taken within the bounds its caller sets.
#pragma once
#include <limits>  // for std::numeric_limits
#include <string>  // for std::string

// The least bound that admits every positive number and no other.
constexpr double LEAST_POSITIVE = std::numeric_limits<double>::denorm_min();

// Reads the whole of word as a number the way strtod does ("3", "-2.5e3", "nan", "inf"): false when word is
// empty or anything but the number is in it (a NUL byte too).
bool read_number(const std::string &word, double *value);
// The same within [low, high]: false also for a value outside them, a NaN, and an infinity beyond a finite bound.
bool read_number(const std::string &word, double low, double high, double *value);
// A finite number.
bool read_finite(const std::string &word, double *value);
// The same for a float, read the way strtof reads it.
bool read_number(const std::string &word, float *value);
bool read_number(const std::string &word, float low, float high, float *value);

// A whole number within [low, high], written as any number ("3", "3.0" or "3e0").
bool read_whole_number(const std::string &word, long low, long high, long *value);
// A decimal integer (no point, no exponent) within [low, high], read the way strtol reads it: a number
// beyond a long reads as the largest or least long.
bool read_integer(const std::string &word, long low, long high, long *value);
