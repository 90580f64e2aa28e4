// A written phase set read back: matched to the reflections of the data, then given as signs.
#include "interact/phase_set.h"
#include <cmath>                  // for std::fabs, std::trunc
#include <cstdio>                 // for snprintf
#include <cstdlib>                // for strtol
#include <cstring>                // for memcpy, memset, strncmp, strlen
#include <dirent.h>               // for opendir, readdir, closedir
#include <sys/stat.h>             // for stat
#include "core/state.h"           // for refl, nof_refl, MAX_REFL, LINE_SIZE, session_kept, session_offered
#include "display/gl/gl.h"        // for getbutton, gl_any_down, gl_wait_until, gl_next_press, LKEY
#include "display/lattice.h"      // for draw_circles
#include "core/fail.h"          // for showline
#include "interact/keys_file.h"   // for apply_kept_session
#include "interact/map.h"         // for calc_plot_map
#include "interact/signs.h"       // for set_sign
#include "interact/undo.h"        // for undo_record
#include "output/phase_list.h"    // for read_phase_list, PhaseList

namespace {

constexpr char LIST_PREFIX[] = "phased.out_";

PhaseList list;             // the list being read; static, as it is large
Reflection before[MAX_REFL];  // the table before a read, put back when the list does not fit

// First record with the indices of e whose |F| agrees within the list's rounding; -1 with *near
// set to a record with those indices (or -1) when there is none.
int find_record(const PhaseEntry &e, int *near) {
  *near = -1;
  for (int i = 0; i < nof_refl; ++i) {
    const Reflection &r = refl[i];
    if (static_cast<int>(std::trunc(r.h)) != e.h || static_cast<int>(std::trunc(r.k)) != e.k) continue;
    const double size = std::fabs(static_cast<double>(r.F));
    // The file holds |F| rounded to its decimals; single precision adds a little beside.
    if (std::fabs(size - e.F) <= e.tolerance + size * 1e-6) return i;
    if (*near < 0) *near = i;
  }
  return -1;
}

// Shows the first line of a refusal, naming the file and line; the reason goes to fault.
bool refuse(const char *name, int number, const char *why, std::string *fault) {
  char message[LINE_SIZE];
  if (number > 0)
    std::snprintf(message, sizeof message, "Phase list %.180s, line %d:", name, number);
  else
    std::snprintf(message, sizeof message, "Phase list %.180s:", name);
  showline(message);
  *fault = why;
  return false;
}

}  // namespace

bool read_phase_set(const char *name, std::string *fault) {
  int number;
  char why[PHASE_WHY_SIZE];
  if (!read_phase_list(name, &list, &number, why)) return refuse(name, number, why, fault);
  if (list.count == 0) return refuse(name, 0, "holds no signed reflection.", fault);

  int record[MAX_REFL];
  for (int j = 0; j < list.count; ++j) {
    const PhaseEntry &e = list.entries[j];
    int near;
    record[j] = find_record(e, &near);
    if (record[j] >= 0) continue;
    if (near < 0)
      std::snprintf(why, sizeof why, "reflection %d %d is not in the data.", e.h, e.k);
    else
      std::snprintf(why, sizeof why, "|F| %.3f of %d %d differs from %.3f in the data.", e.F, e.h, e.k,
                    std::fabs(static_cast<double>(refl[near].F)));
    return refuse(name, e.line, why, fault);
  }

  std::memcpy(before, refl, sizeof refl);
  for (int i = 0; i < nof_refl; ++i) {
    refl[i].phased = 0.0f;
    refl[i].F = std::fabs(refl[i].F);
  }
  for (int j = 0; j < list.count; ++j) set_sign(record[j], list.entries[j].sign);
  // A later line may have turned the sign of an earlier one's reflection, directly or through a copy.
  for (int j = 0; j < list.count; ++j) {
    const int s = refl[record[j]].F < 0 ? -1 : +1;
    if (s == list.entries[j].sign) continue;
    // The last line on the same reflection or a copy of it set the sign that stands.
    int last = list.count - 1;
    while (record[last] % nof_refl_unique != record[j] % nof_refl_unique) --last;
    std::memcpy(refl, before, sizeof refl);
    std::snprintf(why, sizeof why, "the sign of %d %d disagrees with line %d.", list.entries[j].h,
                  list.entries[j].k, list.entries[last].line);
    return refuse(name, list.entries[j].line, why, fault);
  }
  // A reflection counts once, however many of its copies and mates the list gives.
  static bool counted[MAX_REFL];
  std::memset(counted, 0, sizeof counted);
  int signs = 0;
  for (int j = 0; j < list.count; ++j) {
    bool &seen = counted[record[j] % nof_refl_unique];
    signs += !seen;
    seen = true;
  }
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Phase set %.180s read: %d signs.", name, signs);
  showline(message);
  return true;
}

bool newest_phase_list(char *name, int size) {
  DIR *dir = opendir(".");
  if (!dir) return false;
  bool found = false;
  long best_number = -1;
  struct timespec best_time {};
  const size_t prefix = std::strlen(LIST_PREFIX);
  while (const dirent *entry = readdir(dir)) {
    const char *n = entry->d_name;
    if (std::strncmp(n, LIST_PREFIX, prefix) != 0) continue;
    const char *digits = n + prefix;
    size_t length = std::strlen(digits);
    bool all_digits = length > 0 && length <= 9;
    for (size_t i = 0; i < length && all_digits; ++i) all_digits = digits[i] >= '0' && digits[i] <= '9';
    struct stat info;
    if (!all_digits || stat(n, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const long number = std::strtol(digits, nullptr, 10);
    const struct timespec t = info.st_mtim;
    // The latest written wins; of two written in the same instant, the higher number.
    const bool newer = !found || t.tv_sec > best_time.tv_sec ||
                       (t.tv_sec == best_time.tv_sec &&
                        (t.tv_nsec > best_time.tv_nsec || (t.tv_nsec == best_time.tv_nsec && number > best_number)));
    if (!newer) continue;
    found = true;
    best_time = t;
    best_number = number;
    std::snprintf(name, static_cast<size_t>(size), "%s", n);
  }
  closedir(dir);
  return found;
}

// The next press of any key or button answers a prompt; it goes no further. True when it is L.
static bool answer_is_l() {
  GlPress answer;
  while (!gl_next_press(&answer)) gl_wait_input(-1);
  gl_wait_until([] { return !gl_any_down(); });
  return answer.device == LKEY;
}

// The first L of a session that followed a kept one: its signs, on a second L.
static void offer_kept_session() {
  session_offered = 1;
  const char *plural = session_kept == 1 ? "" : "s";
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Restore the %d sign%s of the last session ?", session_kept, plural);
  showline(message);
  showline("Press L again to restore, any other key not to.");
  if (!answer_is_l()) {
    showline("Last session not restored.");
    return;
  }
  apply_kept_session();
  std::snprintf(message, sizeof message, "Last session restored: %d sign%s.", session_kept, plural);
  showline(message);
  draw_circles();
  undo_record("restoring the last session");
  calc_plot_map();
}

void phase_set_key() {
  gl_wait_until([] { return getbutton(LKEY) == 0; });
  if (session_kept > 0 && !session_offered) {
    offer_kept_session();
    return;
  }
  char name[64];
  if (!newest_phase_list(name, sizeof name)) {
    showline("No phased.out_N file here to read.");
    return;
  }
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Read the phase set %s ?", name);
  showline(message);
  showline("Press L again to read it, any other key not to.");
  if (!answer_is_l()) {
    showline("Phase set not read.");
    return;
  }
  std::string why;
  if (!read_phase_set(name, &why)) {
    showline(why.c_str());
    return;
  }
  draw_circles();
  char what[UNDO_WHAT_SIZE];
  std::snprintf(what, sizeof what, "reading %.50s", name);
  undo_record(what);
  calc_plot_map();
}
