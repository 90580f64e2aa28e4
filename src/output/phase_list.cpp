// Reading a phase list back: strict line-by-line parsing of the phased.out_N format, no exits.
#include "output/phase_list.h"
#include <cmath>      // for std::fabs, std::pow
#include <cstdio>     // for snprintf
#include <cstdlib>    // for std::strtod, std::strtol
#include <cstring>    // for std::memcpy, std::strlen
#include <string>     // for std::string
#include "core/files.h"  // for read_regular_file

namespace {

// Indices beyond this are refused by the reflection reader too.
constexpr long MAX_INDEX = 100000;
constexpr int MAX_TOKENS = 5;
constexpr int TOKEN_MAX = PHASE_LINE_MAX;  // a token is never longer than its line
// Degrees a phase may lie from 0 or 180 (a list written by another program rounds its phases).
constexpr double PHASE_TOLERANCE = 0.01;

struct Token {
  char text[TOKEN_MAX + 1];
};

// "[+-]digits" within the index bound.
bool whole_number(const char *s, int *value) {
  const char *p = s;
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return false;
  for (const char *q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  if (std::strlen(p) > 6) return false;  // more than six digits is beyond the bound in any case
  const long v = std::strtol(s, nullptr, 10);
  if (v > MAX_INDEX || v < -MAX_INDEX) return false;
  *value = static_cast<int>(v);
  return true;
}

// "[+-]digits[.digits]" or "[+-].digits", as %f writes it; *decimals counts the digits after the point.
bool decimal_number(const char *s, double *value, int *decimals) {
  const char *p = s;
  if (*p == '+' || *p == '-') ++p;
  int before = 0, after = 0;
  while (*p >= '0' && *p <= '9') ++p, ++before;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++after;
  }
  if (*p || before + after == 0) return false;
  *value = std::strtod(s, nullptr);
  *decimals = after;
  return true;
}

// Parses one line (length bytes, no newline); false with the reason in why.
bool parse_line(const char *text, size_t length, int number, PhaseList *list, bool *blank,
                char (&why)[PHASE_WHY_SIZE]) {
  *blank = false;
  if (length > 0 && text[length - 1] == '\r') --length;
  if (length > PHASE_LINE_MAX) {
    std::snprintf(why, sizeof why, "line longer than %d characters.", PHASE_LINE_MAX);
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 32 && c != '\t') || c > 126) {
      std::snprintf(why, sizeof why, "not a text file (byte 0x%02x).", c);
      return false;
    }
  }
  Token tokens[MAX_TOKENS];
  int n = 0;
  size_t i = 0;
  for (;;) {
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == length) break;
    const size_t start = i;
    while (i < length && text[i] != ' ' && text[i] != '\t') ++i;
    if (n == MAX_TOKENS) {
      std::snprintf(why, sizeof why, "more than 5 numbers (h k |F| sigF phase).");
      return false;
    }
    std::memcpy(tokens[n].text, text + start, i - start);
    tokens[n].text[i - start] = '\0';
    ++n;
  }
  if (n == 0) {
    *blank = true;
    return true;
  }
  if (n < MAX_TOKENS) {
    std::snprintf(why, sizeof why, "%d of the 5 numbers (h k |F| sigF phase).", n);
    return false;
  }
  PhaseEntry e{};
  e.line = number;
  if (!whole_number(tokens[0].text, &e.h) || !whole_number(tokens[1].text, &e.k)) {
    std::snprintf(why, sizeof why, "the indices must be whole numbers up to %ld.", MAX_INDEX);
    return false;
  }
  double sigF, phase;
  int decimals, unused;
  if (!decimal_number(tokens[2].text, &e.F, &decimals) || !decimal_number(tokens[3].text, &sigF, &unused) ||
      !decimal_number(tokens[4].text, &phase, &unused)) {
    std::snprintf(why, sizeof why, "|F|, sigF and phase must be decimal numbers.");
    return false;
  }
  if (tokens[2].text[0] == '-') {
    std::snprintf(why, sizeof why, "|F| is negative.");
    return false;
  }
  // Within the tolerance as written: the slack covers the binary form of decimals such as 180.01.
  if (std::fabs(phase) <= PHASE_TOLERANCE + 1e-9) {
    e.sign = +1;
  } else if (std::fabs(phase - 180.0) <= PHASE_TOLERANCE + 1e-9) {
    e.sign = -1;
  } else {
    std::snprintf(why, sizeof why, "phase %.60s is neither 0 nor 180.", tokens[4].text);
    return false;
  }
  if (list->count == MAX_REFL) {
    std::snprintf(why, sizeof why, "more than %d reflections.", MAX_REFL);
    return false;
  }
  e.tolerance = 0.5 * std::pow(10.0, -(decimals > 12 ? 12 : decimals));
  list->entries[list->count++] = e;
  return true;
}

}  // namespace

bool parse_phase_list(const char *text, size_t size, PhaseList *list, int *bad_line, char (&why)[PHASE_WHY_SIZE]) {
  list->count = 0;
  *bad_line = 0;
  why[0] = '\0';
  size_t start = 0;
  for (int number = 1; start < size; ++number) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    bool blank;
    if (!parse_line(text + start, end - start, number, list, &blank, why)) {
      *bad_line = number;
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool read_phase_list(const char *name, PhaseList *list, int *bad_line, char (&why)[PHASE_WHY_SIZE]) {
  *bad_line = 0;
  list->count = 0;
  std::string text, reason;
  if (!read_regular_file(name, PHASE_FILE_MAX, &text, &reason)) {
    std::snprintf(why, sizeof why, "can not be read: %s.", reason.c_str());
    return false;
  }
  return parse_phase_list(text.data(), text.size(), list, bad_line, why);
}
