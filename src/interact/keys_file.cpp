// The stored combinations and the last session's signs kept between runs: "<data file name>.keys" in
// the working directory, read at start-up, rewritten whole at each store and at leaving.
#include "interact/keys_file.h"
#include <algorithm>             // for std::min
#include <cerrno>                // for errno, EEXIST, ENOENT
#include <cmath>                 // for std::fabs, std::isfinite, std::signbit
#include <cstdio>                // for FILE, fprintf, fputc, snprintf, renameat2, RENAME_NOREPLACE
#include <cstdlib>               // for strtod, strtoull
#include <cstring>               // for memset, strlen, strrchr
#include <fcntl.h>               // for AT_FDCWD
#include <sys/stat.h>            // for stat, S_ISDIR
#include <string>                // for std::string
#include "core/fail.h"           // for showline
#include "core/files.h"          // for read_regular_file, write_file_atomically, error_text
#include "core/state.h"          // for refl, nof_refl, nof_refl_unique, plane_group, keys_file, session_*, LINE_SIZE
#include "interact/signs.h"      // for set_sign, f000_limit
#include "interact/stored.h"     // for slot_filled, fill_slot

namespace {

constexpr char HEADER[] = "Tavelin's Machine stored combinations";
constexpr char SESSION_WORD[] = "session";
constexpr int ROW_LINE_MAX = MAX_REFL + 64;  // "F12 <F(000)> <one sign per reflection>"
constexpr size_t KEYS_FILE_MAX = 64 * 1024;
static_assert(sizeof HEADER + 64 + 13 * (ROW_LINE_MAX + 1) <= KEYS_FILE_MAX, "the largest keys file is read");

KeysContent content;  // what the file holds; static, as it is large

// One line of text at *at (advanced past it); false at the end of the text.
bool next_line(const char *text, size_t size, size_t *at, std::string *out) {
  if (*at >= size) return false;
  size_t end = *at;
  while (end < size && text[end] != '\n') ++end;
  out->assign(text + *at, end - *at);
  *at = end + 1;
  return true;
}

// The word of the line at *at (advanced past it and one following space).
std::string next_word(const std::string &l, size_t *at) {
  const size_t end = std::min(l.find(' ', *at), l.size());
  std::string word = l.substr(*at, end - *at);
  *at = end < l.size() ? end + 1 : end;
  return word;
}

// A whole number of one to nine digits, at most max; -1 for anything else.
long whole_number(const std::string &word, long max) {
  if (word.empty() || word.size() > 9) return -1;
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= max ? value : -1;
}

// One row of signs: "<F(000)> <one of + - ? per reflection>" from *at of l into row r of c.
bool parse_row(const std::string &l, size_t at, int r, float f000_limit, KeysContent *c) {
  if (c->filled[r]) return false;
  const std::string f000_text = next_word(l, &at);
  char *end = nullptr;
  const double f000 = f000_text.empty() ? 0 : std::strtod(f000_text.c_str(), &end);
  if (f000_text.empty() || *end != '\0' || !std::isfinite(f000) || std::fabs(f000) > f000_limit) return false;
  const std::string signs = l.substr(at);
  if (static_cast<int>(signs.size()) != c->nof_unique) return false;
  for (int u = 0; u < c->nof_unique; ++u) {
    const char s = signs[u];
    if (s != '+' && s != '-' && s != '?') return false;
    c->signs[r][u] = static_cast<signed char>(s == '+' ? 1 : s == '-' ? -1 : 0);
  }
  c->f000[r] = static_cast<float>(f000);
  c->filled[r] = true;
  return true;
}

void mix(unsigned long long *hash, const void *bytes, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < n; ++i) {
    *hash ^= p[i];
    *hash *= 1099511628211ull;  // FNV-1a, 64 bits
  }
}

// The sign of a record: +1, -1, 0 for none; a zero |F| keeps its sign too.
signed char sign_of(const Reflection &r) { return r.phased != 1.0f ? 0 : std::signbit(r.F) ? -1 : 1; }
// A sign as the file writes it.
char sign_char(signed char s) { return s > 0 ? '+' : s < 0 ? '-' : '?'; }

void unsign_table() {
  for (int i = 0; i < nof_refl; ++i) {
    refl[i].phased = 0.0f;
    refl[i].F = std::fabs(refl[i].F);
  }
}

// Gives the table these signs (+1, -1, 0 per reflection as read) and F(000), and no others.
void give_signs(const signed char *signs, float f000) {
  unsign_table();
  for (int u = 0; u < nof_refl_unique; ++u)
    if (signs[u] != 0) set_sign(u, signs[u]);
  refl[nof_refl].F = f000;
}

// Renames the unusable keys file (a link itself, not what it points to: that may be anything,
// anywhere) to the first free NAME.bad, NAME.bad_2, ... so that nothing in it is lost; says where.
void set_aside() {
  keys_file_unusable = 0;
  for (int n = 1; n <= 99; ++n) {
    const std::string aside = std::string(keys_file) + ".bad" + (n > 1 ? "_" + std::to_string(n) : "");
    if (renameat2(AT_FDCWD, keys_file, AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      char message[LINE_SIZE];
      std::snprintf(message, sizeof message, "%.100s set aside as %.100s.", keys_file, aside.c_str());
      showline(message);
      return;
    }
    if (errno != EEXIST) break;
  }
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Can not set %.100s aside: %s.", keys_file, error_text(errno).c_str());
  showline(message);
}

}  // namespace

unsigned long long reflections_fingerprint() {
  unsigned long long hash = 14695981039346656037ull;
  mix(&hash, &nof_refl_unique, sizeof nof_refl_unique);
  mix(&hash, &plane_group, sizeof plane_group);
  for (int u = 0; u < nof_refl_unique; ++u) {
    const float values[3] = {refl[u].h, refl[u].k, std::fabs(refl[u].F)};
    mix(&hash, values, sizeof values);
  }
  return hash;
}

bool parse_keys_file(const char *text, unsigned long size, float f000_limit, KeysContent *c, int *bad_line) {
  std::memset(c->filled, 0, sizeof c->filled);
  size_t at = 0;
  std::string l;
  *bad_line = 1;
  if (!next_line(text, size, &at, &l) || l != HEADER) return false;
  *bad_line = 2;
  if (!next_line(text, size, &at, &l)) return false;
  size_t word_at = 0;
  const std::string data = next_word(l, &word_at), count = next_word(l, &word_at), hash = l.substr(word_at);
  c->nof_unique = static_cast<int>(whole_number(count, MAX_REFL - 1));
  if (data != "data" || c->nof_unique < 1 || hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos)
    return false;
  c->fingerprint = std::strtoull(hash.c_str(), nullptr, 16);
  for (int number = 3; next_line(text, size, &at, &l); ++number) {
    *bad_line = number;
    if (l.size() > ROW_LINE_MAX || l.find('\0') != std::string::npos) return false;
    word_at = 0;
    const std::string name = next_word(l, &word_at);
    const long slot = name.size() > 1 && name[0] == 'F' ? whole_number(name.substr(1), 12) : -1;
    const int row = name == SESSION_WORD ? KEPT_SESSION : slot >= 1 ? static_cast<int>(slot) - 1 : -1;
    if (row < 0 || !parse_row(l, word_at, row, f000_limit, c)) return false;
  }
  *bad_line = 0;
  return true;
}

void name_keys_file(const char *data_file) {
  const char *slash = std::strrchr(data_file, '/');
  const char *base = slash ? slash + 1 : data_file;
  if (!*base || std::strlen(base) + sizeof ".keys" > PATH_SIZE) {
    keys_file[0] = '\0';
    return;
  }
  std::snprintf(keys_file, sizeof keys_file, "%s.keys", base);
}

void load_keys_file() {
  if (!keys_file[0]) return;
  struct stat info;
  const bool found = stat(keys_file, &info) == 0;
  if (!found && errno == ENOENT) return;  // no combinations kept yet
  std::string text, why;
  if (!read_regular_file(keys_file, KEYS_FILE_MAX, &text, &why)) {
    // A directory stays where it is: a store then says it cannot write there.
    keys_file_unusable = !(found && S_ISDIR(info.st_mode));
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "%.160s: %s; not used.", keys_file, why.c_str());
    showline(message);
    return;
  }
  int bad_line = 0;
  if (!parse_keys_file(text.data(), text.size(), f000_limit(), &content, &bad_line)) {
    keys_file_unusable = 1;
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "%.160s, line %d: not a keys file; not used.", keys_file, bad_line);
    showline(message);
    return;
  }
  if (content.nof_unique != nof_refl_unique || content.fingerprint != reflections_fingerprint()) {
    keys_file_unusable = 1;
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "%.160s is for other data; not used.", keys_file);
    showline(message);
    return;
  }
  // Each slot is the unsigned table given the kept signs; the table is left unsigned again.
  char keys[12 * 4 + 1] = "";
  for (int n = 1; n <= 12; ++n) {
    if (!content.filled[n - 1]) continue;
    give_signs(content.signs[n - 1], content.f000[n - 1]);
    fill_slot(n);
    std::snprintf(keys + std::strlen(keys), sizeof keys - std::strlen(keys), " F%d", n);
  }
  unsign_table();
  refl[nof_refl].F = 0.0f;
  if (keys[0]) {
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "Stored combinations%s read from %.140s.", keys, keys_file);
    showline(message);
  }
  if (!content.filled[KEPT_SESSION]) return;
  session_kept = 0;
  for (int u = 0; u < nof_refl_unique; ++u) {
    session_signs[u] = content.signs[KEPT_SESSION][u];
    session_kept += session_signs[u] != 0;
  }
  session_f000 = content.f000[KEPT_SESSION];
  if (session_kept == 0) return;
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Last session: %d sign%s kept; L offers %s.", session_kept,
                session_kept == 1 ? "" : "s", session_kept == 1 ? "it" : "them");
  showline(message);
}

void save_keys_file() {
  if (!keys_file[0]) return;
  if (keys_file_unusable) set_aside();
  std::string why;
  WriteOptions options;
  options.keep_link_and_mode = true;
  const bool ok = write_file_atomically(keys_file, [](FILE *f) {
    std::fprintf(f, "%s\ndata %d %016llx\n", HEADER, nof_refl_unique, reflections_fingerprint());
    for (int n = 1; n <= 12; ++n) {
      if (!slot_filled(n)) continue;
      const Reflection *slot = F_slots[n - 1];
      std::fprintf(f, "F%d %.9g ", n, static_cast<double>(slot[nof_refl].F));
      for (int u = 0; u < nof_refl_unique; ++u) std::fputc(sign_char(sign_of(slot[u])), f);
      std::fputc('\n', f);
    }
    if (session_kept == 0) return;
    std::fprintf(f, "%s %.9g ", SESSION_WORD, static_cast<double>(session_f000));
    for (int u = 0; u < nof_refl_unique; ++u) std::fputc(sign_char(session_signs[u]), f);
    std::fputc('\n', f);
  }, &why, options);
  if (ok) return;
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Can not write %.160s: %s.", keys_file, why.c_str());
  showline(message);
}

void keep_session() {
  int count = 0;
  for (int u = 0; u < nof_refl_unique; ++u) count += refl[u].phased == 1.0f;
  if (!keys_file[0] || count == 0) return;
  session_kept = count;
  session_f000 = refl[nof_refl].F;
  for (int u = 0; u < nof_refl_unique; ++u) session_signs[u] = sign_of(refl[u]);
  save_keys_file();
}

void apply_kept_session() { give_signs(session_signs, session_f000); }
