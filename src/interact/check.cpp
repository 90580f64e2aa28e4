// Checking the signs on the screen against the true signs: key K counts, rings the wrong ones, shows the truth.
#include "interact/check.h"
#include <cmath>                // for fabs
#include <cstdio>               // for snprintf
#include <vector>               // for std::vector
#include "core/fail.h"          // for showline
#include "core/files.h"         // for NO_SUCH_FILE
#include "core/geometry.h"      // for pi
#include "core/planegroups.h"   // for origin_shifts, shift_changes_sign, plane_group_name
#include "core/signs_file.h"    // for read_signs_file, TrueSign, SignsHeader
#include "core/state.h"         // for refl, nof_refl, nof_refl_unique, answers_file, check_stage, check_time, ...
#include "display/gl/gl.h"      // for gl_clock, KKEY, COLOUR_LABEL
#include "display/lattice.h"    // for draw_symmetry_outline, clear_lattice_panel, draw_axes, draw_circles
#include "fourier/figures.h"    // for copy_factor
#include "interact/map.h"       // for calc_plot_map
#include "interact/signs.h"     // for set_sign
#include "interact/undo.h"      // for undo_record

namespace {

constexpr long AGAIN_MS = 2000;  // a K this soon after the last goes on with the sequence
constexpr int RING_GAP = 7;      // pixels between a wrong circle and its ring: outside the ring of identify

int sign_of(int u) { return refl[u].F < 0 ? -1 : 1; }

// Shows each line of text as a message line.
void show_lines(const std::string &text) {
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    showline(text.substr(from, end - from).c_str());
  showline(text.substr(from).c_str());
}

// The true signs, the origin that fits the screen best and the signed reflections compared; false, after
// the message, when there is nothing to compare against.
struct Comparison {
  signed char truth[MAX_REFL];
  int origin[2];
  int agree, total, signed_count;
};

bool compare(Comparison *c) {
  std::string why;
  if (!read_answers(c->truth, &why)) {
    show_lines(why.empty() ? std::string("No signs file: ") + answers_file + " is not there." : why);
    return false;
  }
  static bool counted[MAX_REFL];
  c->signed_count = 0;
  for (int u = 0; u < nof_refl_unique; ++u) {
    counted[u] = refl[u].phased == 1.0f;
    c->signed_count += counted[u];
  }
  // The first of the origins at which the most agree.
  int shifts[4][2];
  const int origins = origin_shifts(plane_group, shifts);
  c->agree = -1;
  for (int o = 0; o < origins; ++o) {
    int total;
    const int agree = agreement(c->truth, counted, shifts[o], &total);
    if (agree <= c->agree) continue;
    c->agree = agree;
    c->total = total;
    c->origin[0] = shifts[o][0];
    c->origin[1] = shifts[o][1];
  }
  return true;
}

bool wrong(const Comparison &c, int u) {
  return refl[u].phased == 1.0f && c.truth[u] != 0 && sign_of(u) != c.truth[u] * origin_factor(c.origin, u);
}

void count(const Comparison &c) {
  if (c.signed_count == 0) {
    showline("No reflection has a sign to check.");
    return;
  }
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "%d of %d signs agree.", c.agree, c.total);
  showline(message);
  if (c.total < c.signed_count) {
    std::snprintf(message, sizeof message, "(%d signed not in the signs file)", c.signed_count - c.total);
    showline(message);
  }
}

void ring_wrong(const Comparison &c) {
  int rings = 0;
  for (int u = 0; u < nof_refl_unique; ++u) {
    if (!wrong(c, u)) continue;
    draw_symmetry_outline(u, u, COLOUR_LABEL, RING_GAP * text_scale);
    ++rings;
  }
  check_rings = rings > 0;
  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, rings == 1 ? "%d wrong sign ringed." : "%d wrong signs ringed.", rings);
  showline(message);
}

void show_truth(const Comparison &c) {
  for (int i = 0; i < nof_refl; ++i) {
    refl[i].phased = 0.0f;
    refl[i].F = std::fabs(refl[i].F);
  }
  for (int u = 0; u < nof_refl_unique; ++u)
    if (c.truth[u] != 0) set_sign(u, c.truth[u] * origin_factor(c.origin, u));
  draw_circles();
  undo_record("the true signs");
  showline("The true signs shown; U gives yours back.");
  calc_plot_map();
}

}  // namespace

void name_answers_file(const char *named, const char *data_file) {
  std::string name = named;
  if (name.empty()) {
    name = data_file;
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() >= base + 3 && name.compare(name.size() - 3, 3, ".in") == 0) name.resize(name.size() - 3);
    name += ".signs";
  }
  answers_file[0] = '\0';
  if (name.size() < sizeof answers_file) std::snprintf(answers_file, sizeof answers_file, "%s", name.c_str());
}

// Why the signs file, by what its head says, was made for other data than these; "" when it fits (or
// says nothing). Lengths may differ by half a per cent and the angle by half a degree, as files that
// round the cell differently do.
static std::string other_data(const SignsHeader &head) {
  char text[200];
  if (head.plane_group != 0 && head.plane_group != plane_group) {
    std::snprintf(text, sizeof text, "signs for plane group %s, but the data are in %s; not used",
                  plane_group_name(head.plane_group), plane_group_name(plane_group));
    return text;
  }
  const double gamma = gamma_real * 180.0 / pi;
  if (head.has_cell && (std::fabs(head.a - a_real) > 0.005 * a_real || std::fabs(head.b - b_real) > 0.005 * b_real ||
                        std::fabs(head.gamma - gamma) > 0.5)) {
    std::snprintf(text, sizeof text, "signs for the cell %g %g %g, but the data's is %g %g %g; not used", head.a,
                  head.b, head.gamma, a_real, b_real, gamma);
    return text;
  }
  return "";
}

bool read_answers(signed char *truth, std::string *why) {
  std::vector<TrueSign> signs;
  SignsHeader head;
  int number;
  const auto refuse = [&](int at, const std::string &reason) {
    *why = std::string(answers_file) + (at > 0 ? ", line " + std::to_string(at) : std::string()) + ":\n" + reason;
    return false;
  };
  if (!read_signs_file(answers_file, &signs, &number, why, &head)) {
    if (*why == NO_SUCH_FILE) {
      why->clear();
      return false;
    }
    return refuse(number, *why);
  }
  const std::string other = other_data(head);
  if (!other.empty()) return refuse(head.line, other);
  static int given_by[MAX_REFL];  // the line that gave each reflection's sign
  for (int u = 0; u < nof_refl_unique; ++u) truth[u] = 0;
  for (const TrueSign &s : signs) {
    int i = 0;
    while (i < nof_refl && !(static_cast<int>(refl[i].h) == s.h && static_cast<int>(refl[i].k) == s.k)) ++i;
    if (i == nof_refl) continue;  // not in the data
    const int u = i % nof_refl_unique;
    const int sign = s.sign * copy_factor(i);
    if (truth[u] != 0 && truth[u] != sign) {
      return refuse(s.line, std::to_string(s.h) + " " + std::to_string(s.k) + " has the other sign on line " +
                                 std::to_string(given_by[u]));
    }
    truth[u] = static_cast<signed char>(sign);
    given_by[u] = s.line;
  }
  for (int u = 0; u < nof_refl_unique; ++u)
    if (truth[u] != 0) return true;
  return refuse(0, "no sign of a reflection of the data; not used");
}

int origin_factor(const int shift[2], int u) {
  return shift_changes_sign(shift, static_cast<int>(refl[u].h), static_cast<int>(refl[u].k)) ? -1 : 1;
}

int agreement(const signed char *truth, const bool *counted, const int shift[2], int *total) {
  int agree = 0;
  *total = 0;
  for (int u = 0; u < nof_refl_unique; ++u) {
    if (!counted[u] || truth[u] == 0) continue;
    ++*total;
    agree += sign_of(u) == truth[u] * origin_factor(shift, u);
  }
  return agree;
}

void check_key() {
  const long now = gl_clock();
  check_stage = check_stage > 0 && now - check_time <= AGAIN_MS ? check_stage + 1 : 1;
  check_time = now;
  static Comparison c;
  if (!compare(&c)) {
    check_stage = 0;
    return;
  }
  // With nothing signed there is nothing to ring or to show beside: each K says so, and only that.
  if (check_stage == 1 || c.signed_count == 0) {
    count(c);
    if (c.signed_count == 0) check_stage = 0;
    return;
  }
  if (check_stage == 2) ring_wrong(c);
  if (check_stage == 3) {
    show_truth(c);
    check_stage = 0;
  }
}

void check_press(int device) {
  if (device != KKEY) check_stage = 0;
  if (!check_rings) return;
  clear_lattice_panel();
  draw_axes();
  draw_circles();
  check_rings = 0;
}
