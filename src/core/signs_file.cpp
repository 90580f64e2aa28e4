// The signs file read and checked line by line.
#include "core/signs_file.h"
#include <cerrno>        // for errno, ERANGE
#include <cstdlib>       // for strtol
#include "core/files.h"  // for read_regular_file
#include "core/state.h"  // for MAX_REFL

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A whole number of at most MAX_SIGN_INDEX in size, the whole word (a NUL inside it too).
bool to_index(const std::string &word, int *value) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end != word.c_str() + word.size() || word.empty() || errno == ERANGE || v > MAX_SIGN_INDEX || v < -MAX_SIGN_INDEX)
    return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

bool parse_signs(const char *data, size_t size, std::vector<TrueSign> *signs, int *line, std::string *why) {
  signs->clear();
  *line = 0;
  size_t at = 0;
  for (int number = 1; at < size; ++number) {
    // The words of one line; a NUL or another control byte is part of a word and spoils it.
    size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    std::vector<std::string> words;
    for (size_t i = at; i < end;) {
      if (is_blank(data[i])) {
        ++i;
        continue;
      }
      const size_t first = i;
      while (i < end && !is_blank(data[i])) ++i;
      words.emplace_back(data + first, i - first);
    }
    at = end + 1;
    if (words.empty() || words[0][0] == '#') continue;
    TrueSign s{0, 0, 0, number};
    const std::string sign = words.size() == 3 ? words[2] : "";
    s.sign = sign == "1" || sign == "+1" ? 1 : sign == "-1" ? -1 : 0;
    if (words.size() != 3 || !to_index(words[0], &s.h) || !to_index(words[1], &s.k) || s.sign == 0) {
      *line = number;
      *why = "not h k and a sign +1 or -1";
      return false;
    }
    if (static_cast<int>(signs->size()) == MAX_REFL) {
      *line = number;
      *why = "more than " + std::to_string(MAX_REFL) + " signs";
      return false;
    }
    signs->push_back(s);
  }
  return true;
}

bool read_signs_file(const char *name, std::vector<TrueSign> *signs, int *line, std::string *why) {
  std::string content;
  *line = 0;
  return read_regular_file(name, MAX_SIGNS_BYTES, &content, why) &&
         parse_signs(content.data(), content.size(), signs, line, why);
}
