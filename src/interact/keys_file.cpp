// The stored combinations kept between runs: "<data file name>.keys" in the working directory, read at
// start-up, rewritten whole at each store.
#include "interact/keys_file.h"
#include <cmath>                 // for std::fabs, std::isfinite
#include <cstdio>                // for FILE, fopen, fread, fprintf, fputc, snprintf
#include <cstdlib>               // for strtod, strtoul, strtoull
#include <cstring>               // for memcpy, strlen, strcmp, strrchr
#include <sys/stat.h>            // for fstat, S_ISREG
#include <string>                // for std::string
#include "core/files.h"          // for write_file_atomically
#include "core/state.h"          // for refl, nof_refl, nof_refl_unique, plane_group, keys_file, PATH_SIZE, line
#include "core/fail.h"         // for showline
#include "interact/signs.h"      // for set_sign
#include "interact/stored.h"     // for slot_filled, fill_slot

namespace {

constexpr char HEADER[] = "Tavelin's Machine stored combinations";
constexpr int SLOT_LINE_MAX = MAX_REFL + 64;  // "F12 <F(000)> <one sign per reflection>"
constexpr size_t KEYS_FILE_MAX = sizeof HEADER + 64 + 12 * (SLOT_LINE_MAX + 1);

char file_bytes[KEYS_FILE_MAX + 1];  // the file as read; static, so that reading allocates nothing
KeysContent content;                  // what it holds

// One line of text at *at (advanced past it); false at the end of the text.
bool next_line(const char *text, size_t size, size_t *at, const char **start, size_t *length) {
  if (*at >= size) return false;
  *start = text + *at;
  size_t end = *at;
  while (end < size && text[end] != '\n') ++end;
  *length = end - *at;
  *at = end + 1;
  return true;
}

// Copies a line of at most max bytes into out as a C string; false when it is longer or holds a NUL.
bool as_string(const char *start, size_t length, char *out, size_t max) {
  if (length > max) return false;
  std::memcpy(out, start, length);
  out[length] = '\0';
  return std::strlen(out) == length;
}

void mix(unsigned long long *hash, const void *bytes, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < n; ++i) {
    *hash ^= p[i];
    *hash *= 1099511628211ull;  // FNV-1a, 64 bits
  }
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

bool parse_keys_file(const char *text, unsigned long size, KeysContent *c, int *bad_line) {
  static char buffer[SLOT_LINE_MAX + 1];
  std::memset(c->filled, 0, sizeof c->filled);
  size_t at = 0;
  const char *start;
  size_t length;
  *bad_line = 1;
  if (!next_line(text, size, &at, &start, &length) || !as_string(start, length, buffer, SLOT_LINE_MAX) ||
      std::strcmp(buffer, HEADER) != 0)
    return false;
  *bad_line = 2;
  if (!next_line(text, size, &at, &start, &length) || !as_string(start, length, buffer, SLOT_LINE_MAX)) return false;
  char fingerprint[17];
  int n, end = 0;
  if (std::sscanf(buffer, "data %d %16[0-9a-f]%n", &n, fingerprint, &end) != 2 || buffer[end] != '\0' ||
      std::strlen(fingerprint) != 16 || n < 1 || n >= MAX_REFL)
    return false;
  c->nof_unique = n;
  c->fingerprint = std::strtoull(fingerprint, nullptr, 16);
  for (int number = 3; next_line(text, size, &at, &start, &length); ++number) {
    *bad_line = number;
    if (!as_string(start, length, buffer, SLOT_LINE_MAX)) return false;
    int slot, signs_at = 0;
    char f000_text[32];
    if (std::sscanf(buffer, "F%2d %31s %n", &slot, f000_text, &signs_at) != 2 || slot < 1 || slot > 12 ||
        c->filled[slot - 1])
      return false;
    char *f000_end;
    const double f000 = std::strtod(f000_text, &f000_end);
    if (*f000_end != '\0' || !std::isfinite(f000) || std::fabs(f000) > 3.4e38) return false;
    const char *signs = buffer + signs_at;
    if (static_cast<int>(std::strlen(signs)) != n) return false;
    for (int u = 0; u < n; ++u) {
      const char s = signs[u];
      if (s != '+' && s != '-' && s != '?') return false;
      c->signs[slot - 1][u] = static_cast<signed char>(s == '+' ? 1 : s == '-' ? -1 : 0);
    }
    c->f000[slot - 1] = static_cast<float>(f000);
    c->filled[slot - 1] = true;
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
  FILE *f = std::fopen(keys_file, "rb");
  if (!f) return;  // no combinations kept yet
  struct stat info;
  const bool regular = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
  const size_t size = regular ? std::fread(file_bytes, 1, sizeof file_bytes, f) : 0;
  const bool failed = !regular || std::ferror(f) != 0;
  std::fclose(f);
  int bad_line = 0;
  if (failed || size > KEYS_FILE_MAX || !parse_keys_file(file_bytes, size, &content, &bad_line)) {
    std::snprintf(line, sizeof line, "%.160s, line %d: not a keys file; not used.", keys_file, bad_line);
    showline(line);
    return;
  }
  if (content.nof_unique != nof_refl_unique || content.fingerprint != reflections_fingerprint()) {
    std::snprintf(line, sizeof line, "%.160s is for other data; not used.", keys_file);
    showline(line);
    return;
  }
  // Each slot is the unsigned table given the kept signs; the table is left unsigned again.
  char keys[12 * 4 + 1] = "";
  for (int n = 1; n <= 12; ++n) {
    if (!content.filled[n - 1]) continue;
    for (int u = 0; u < nof_refl_unique; ++u)
      if (content.signs[n - 1][u] != 0) set_sign(u, content.signs[n - 1][u]);
    refl[nof_refl].F = content.f000[n - 1];
    fill_slot(n);
    for (int i = 0; i < nof_refl; ++i) {
      refl[i].phased = 0.0f;
      refl[i].F = std::fabs(refl[i].F);
    }
    refl[nof_refl].F = 0.0f;
    std::snprintf(keys + std::strlen(keys), sizeof keys - std::strlen(keys), " F%d", n);
  }
  std::snprintf(line, sizeof line, "Stored combinations%s read from %.140s.", keys, keys_file);
  showline(line);
}

void save_keys_file() {
  if (!keys_file[0]) return;
  std::string why;
  const bool ok = write_file_atomically(keys_file, [](FILE *f) {
    std::fprintf(f, "%s\ndata %d %016llx\n", HEADER, nof_refl_unique, reflections_fingerprint());
    for (int n = 1; n <= 12; ++n) {
      if (!slot_filled(n)) continue;
      const Reflection *slot = F_slots[n - 1];
      std::fprintf(f, "F%d %.9g ", n, static_cast<double>(slot[nof_refl].F));
      for (int u = 0; u < nof_refl_unique; ++u)
        std::fputc(slot[u].phased != 1.0f ? '?' : slot[u].F < 0 ? '-' : '+', f);
      std::fputc('\n', f);
    }
  }, &why);
  if (ok) return;
  std::snprintf(line, sizeof line, "Can not write %.160s: %s.", keys_file, why.c_str());
  showline(line);
}
