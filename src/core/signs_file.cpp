// The signs file read and checked line by line.
#include "core/signs_file.h"
#include <algorithm>     // for std::min
#include <cfloat>        // for DBL_MAX
#include <cstddef>       // for ptrdiff_t
#include "core/files.h"  // for read_regular_file
#include "core/numbers.h"      // for read_integer, read_number, LEAST_POSITIVE
#include "core/planegroups.h"  // for plane_group_name
#include "core/state.h"  // for MAX_REFL

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A whole number of at most MAX_SIGN_INDEX in size, the whole word (a NUL inside it too).
bool to_index(const std::string &word, int *value) {
  long v;
  if (!read_integer(word, -MAX_SIGN_INDEX, MAX_SIGN_INDEX, &v)) return false;
  *value = static_cast<int>(v);
  return true;
}

// A positive finite number, the whole word.
bool to_length(const std::string &word, double *value) {
  double v;
  if (!read_number(word, LEAST_POSITIVE, DBL_MAX, &v)) return false;
  *value = v;
  return true;
}

// The plane group and cell that the words after "# true signs for NAME:" name, into header. A word's
// trailing commas and semicolons are not part of it.
void read_header(std::vector<std::string> words, SignsHeader *header) {
  for (std::string &w : words)
    while (!w.empty() && (w.back() == ',' || w.back() == ';')) w.pop_back();
  int named = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    double cell[3];
    int n;
    if (words[i] == "plane" && i + 2 < words.size() && words[i + 1] == "group") {
      if (to_index(words[i + 2], &n) && n >= 1 && n <= 17) header->plane_group = n;
    } else if (words[i] == "cell" && i + 3 < words.size()) {
      if (to_length(words[i + 1], &cell[0]) && to_length(words[i + 2], &cell[1]) && to_length(words[i + 3], &cell[2])) {
        header->has_cell = true;
        header->a = cell[0];
        header->b = cell[1];
        header->gamma = cell[2];
      }
    } else {
      for (int g = 1; g <= 17; ++g)
        if (words[i] == plane_group_name(g)) named = g;
    }
  }
  if (header->plane_group == 0) header->plane_group = named;
}

}  // namespace

bool parse_signs(const char *data, size_t size, std::vector<TrueSign> *signs, int *line, std::string *why,
                 SignsHeader *header) {
  SignsHeader ignored;
  if (!header) header = &ignored;
  *header = SignsHeader{};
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
    // The head: "# true signs for NAME: what it was made of", before the first sign.
    if (header->line == 0 && signs->empty() && words.size() >= 5 && words[0] == "#" && words[1] == "true" &&
        words[2] == "signs" && words[3] == "for") {
      size_t name_end = 4;  // the word that ends the name with ':'
      while (name_end < words.size() && words[name_end].back() != ':') ++name_end;
      const auto rest = words.begin() + static_cast<std::ptrdiff_t>(std::min(name_end + 1, words.size()));
      header->line = number;
      read_header(std::vector<std::string>(rest, words.end()), header);
    }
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

bool read_signs_file(const char *name, std::vector<TrueSign> *signs, int *line, std::string *why,
                     SignsHeader *header) {
  std::string content;
  *line = 0;
  if (header) *header = SignsHeader{};
  return read_regular_file(name, MAX_SIGNS_BYTES, &content, why) &&
         parse_signs(content.data(), content.size(), signs, line, why, header);
}
