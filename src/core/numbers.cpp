// Numbers read from words of text, each within its bounds.
#include "core/numbers.h"
#include <cfloat>   // for DBL_MAX
#include <cmath>    // for floor
#include <cstdlib>  // for strtod, strtof, strtol

namespace {

// Reads word whole through the C library's reader (strtod, strtof, strtol).
template <typename Number, typename Read>
bool read_whole(const std::string &word, Number *value, Read read) {
  // An empty word is refused first: strtod on "" leaves end at the start, which equals c_str() +
  // size() and would pass as a whole read of 0.
  if (word.empty()) return false;
  char *end = nullptr;
  *value = read(word.c_str(), &end);
  // The word is whole only when the reader stopped at its end, so "3x", or "3" followed by a NUL
  // byte, fails.
  return end == word.c_str() + word.size();
}

}  // namespace

bool read_number(const std::string &word, double *value) {
  return read_whole(word, value, [](const char *text, char **end) { return std::strtod(text, end); });
}

bool read_number(const std::string &word, double low, double high, double *value) {
  // Every comparison with a NaN is false, so a NaN fails any bounds.
  return read_number(word, value) && *value >= low && *value <= high;
}

// The bounds -DBL_MAX and DBL_MAX refuse both infinities and NaN.
bool read_finite(const std::string &word, double *value) { return read_number(word, -DBL_MAX, DBL_MAX, value); }

bool read_number(const std::string &word, float *value) {
  return read_whole(word, value, [](const char *text, char **end) { return std::strtof(text, end); });
}

bool read_number(const std::string &word, float low, float high, float *value) {
  return read_number(word, value) && *value >= low && *value <= high;
}

bool read_whole_number(const std::string &word, long low, long high, long *value) {
  double v;
  // A fraction such as 2.5 fails v != floor(v).
  if (!read_number(word, static_cast<double>(low), static_cast<double>(high), &v) || v != std::floor(v)) return false;
  *value = static_cast<long>(v);
  return true;
}

bool read_integer(const std::string &word, long low, long high, long *value) {
  // With base 10 the reader stops at a point or an exponent, so "3.0" leaves ".0" unread and
  // fails.
  return read_whole(word, value, [](const char *text, char **end) { return std::strtol(text, end, 10); }) &&
         *value >= low && *value <= high;
}
