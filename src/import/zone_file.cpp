// One zone of a 3-D data set written as the program's reflection file.
#include "import/zone_file.h"
#include <algorithm>        // for std::max, std::min, std::sort, std::find
#include <array>            // for std::array
#include <cerrno>           // for errno, EINTR
#include <cmath>            // for sqrt, exp, isfinite, floor
#include <cstdio>           // for fputs, fflush, snprintf, fprintf, FILE
#include <cstdlib>          // for abs
#include <map>              // for std::map
#include <poll.h>           // for poll, pollfd
#include <set>              // for std::set
#include <unistd.h>         // for read
#include "core/fail.h"      // for fail
#include "core/files.h"     // for write_file_atomically
#include "core/leave.h"     // for leave_asked, leave_if_asked
#include "core/numbers.h"   // for read_number
#include "core/cell.h"      // for cell_problem, plane_cell_fault, CellFault
#include "core/planegroups.h"     // for plane_group_setting, plane_group_name, PlaneGroupSetting
#include "core/reflection_file.h"  // for MAX_AMPLITUDE
#include "core/state.h"     // for MAX_REFL
#include "import/zone.h"    // for project_zones, ZoneProjection, unique_index, zone_name
#include "import/zone_refusals.h"  // for the fixed words of the refusals

namespace {

// Below this a standard deviation counts as none: the observation gets no weight of its own.
constexpr double LEAST_SIGMA = 1.0e-20;
// Intensities between these multiples of sigma(I) go over from the posterior amplitude to sqrt(I).
constexpr double WEAK_UP_TO = 3.0, STRONG_FROM = 5.0;
// A resolution shell of the Wilson prior holds about this many reflections, in at most MAX_SHELLS shells.
constexpr int SHELL_REFLECTIONS = 20;
constexpr int MAX_SHELLS = 10;
// The map's grid at the start: DETAIL points per unit of the largest index, at most LARGEST_GRID points
// (the grid refuses more: fourier/grid.cpp), so the largest index it holds is 170.
constexpr double START_DETAIL = 6.0;
constexpr double LARGEST_GRID = 1024.0;
// A low resolution limit at least this large is none (the default is 1e10).
constexpr double NO_LOW_LIMIT = 1.0e9;

std::string format(const char *fmt, double a) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, a);
  return text;
}

// The sums that merge the observations of one reflection.
struct Merged {
  int n = 0;
  double weight = 0, weighted = 0;  // sum of 1/sigma^2 and of value/sigma^2
  double plain = 0, variance = 0;   // sum of values and of sigma^2
  bool unweighted = false;          // an observation without a sigma: the plain mean
  void add(double value, double sigma) {
    ++n;
    plain += value;
    variance += sigma * sigma;
    if (sigma < LEAST_SIGMA) unweighted = true;
    else {
      weight += 1.0 / (sigma * sigma);
      weighted += value / (sigma * sigma);
    }
  }
  double value() const { return unweighted ? plain / n : weighted / weight; }
  double sigma() const { return unweighted ? std::sqrt(variance) / n : 1.0 / std::sqrt(weight); }
};

std::string zone_list(const std::array<ZoneProjection, 3> &zones) {
  std::string text;
  for (const ZoneProjection &z : zones) {
    if (!z.centric) continue;
    if (!text.empty()) text += " and ";
    text += std::to_string(static_cast<int>(z.zone)) + " (" + zone_name(z.zone) + ")";
  }
  return text;
}

// The mean and standard deviation of t >= 0 under exp(-(t^2 - mu)^2 / 2), by Simpson's rule over the
// range where the exponent is above -18 (the rest adds less than 1e-7 of the whole).
void centric_posterior(double mu, double *mean, double *sd) {
  constexpr double REACH = 6.0;  // sqrt(2 * 18)
  // The exponent less its least value over t >= 0: (t^2 - mu)^2 for mu >= 0, else t^2 (t^2 - 2 mu).
  double lo2, hi2;  // t^2 at both ends
  if (mu >= 0) {
    lo2 = std::max(mu - REACH, 0.0);
    hi2 = mu + REACH;
  } else {
    // t^2 (t^2 - 2 mu) = 36 at the upper end, written without cancellation.
    lo2 = 0;
    hi2 = REACH * REACH / (-mu + std::sqrt(mu * mu + REACH * REACH));
  }
  const double lo = std::sqrt(lo2), hi = std::sqrt(hi2);
  constexpr int STEPS = 400;  // even
  const double step = (hi - lo) / STEPS;
  double s0 = 0, s1 = 0, s2 = 0;
  for (int j = 0; j <= STEPS; ++j) {
    const double t = lo + j * step, w = (j == 0 || j == STEPS) ? 1.0 : (j % 2 != 0 ? 4.0 : 2.0);
    const double t2 = t * t;
    const double e = w * std::exp(-0.5 * (mu >= 0 ? (t2 - mu) * (t2 - mu) : t2 * (t2 - 2.0 * mu)));
    s0 += e;
    s1 += e * t;
    s2 += e * t * t;
  }
  *mean = s1 / s0;
  *sd = std::sqrt(std::max(s2 / s0 - *mean * *mean, 0.0));
}

// The text of a resolution limit as asked.
std::string limit_text(double limit, bool low) {
  if (low ? limit >= NO_LOW_LIMIT : limit <= 0.0) return "none";
  return format("%.2f A", limit);
}

// h k l as a message names a reflection.
std::string hkl_text(const std::array<int, 3> &hkl) {
  return std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " + std::to_string(hkl[2]);
}

// A limit just above d to three decimals, so that a reflection of spacing d falls outside it.
double limit_above(double d) { return std::floor(d * 1000.0) / 1000.0 + 0.001; }

// One reflection of the zone as written, with what the messages say of it.
struct ZoneReflection {
  std::array<int, 2> index;
  std::array<int, 3> hkl;  // the first observation of it, as the file gives its index
  double d;
  Merged merged;
  double f = 0, sigma = 0;
};

std::string where(const ZoneReflection &r, const ZoneProjection &zone) {
  return hkl_text(r.hkl) + " (" + std::to_string(r.index[0]) + " " + std::to_string(r.index[1]) + " in zone " +
         zone_name(zone.zone) + ", d = " + format("%.3f A", r.d) + ")";
}

// Intensities made amplitudes, each with the Wilson prior of its resolution shell: the mean intensity of
// the shell, at least its mean sigma(I) (a shell of noise gets a prior as wide as its noise). Returns how
// many were below STRONG_FROM sigma.
int amplitudes_of_intensities(std::vector<ZoneReflection> *rows) {
  std::vector<size_t> order(rows->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [rows](size_t x, size_t y) { return (*rows)[x].d > (*rows)[y].d; });
  const int n = static_cast<int>(order.size());
  const int shells = std::max(1, std::min(MAX_SHELLS, n / SHELL_REFLECTIONS));
  int weak = 0;
  for (int s = 0; s < shells; ++s) {
    const int first = s * n / shells, last = (s + 1) * n / shells;
    double sum_i = 0, sum_sigma = 0;
    for (int j = first; j < last; ++j) {
      sum_i += (*rows)[order[j]].merged.value();
      sum_sigma += (*rows)[order[j]].merged.sigma();
    }
    const double wilson = std::max(sum_i, sum_sigma) / (last - first);
    for (int j = first; j < last; ++j) {
      ZoneReflection &r = (*rows)[order[j]];
      const double i = r.merged.value(), sigma = r.merged.sigma();
      if (sigma < LEAST_SIGMA) {
        r.f = std::sqrt(std::max(i, 0.0));
        r.sigma = 0.0;
        continue;
      }
      weak += i < STRONG_FROM * sigma;
      amplitude_of_intensity(i, sigma, wilson > 0 ? wilson : sigma, &r.f, &r.sigma);
    }
  }
  return weak;
}

// Why a zone keeps no reflection: the file has none in it, all are absent, or the limits leave none.
std::string nothing_kept(const ZoneData &data, const ZoneProjection &zone, int in_zone, int absent, double res_low,
                         double res_high, double d_low, double d_high) {
  const std::string name = zone_name(zone.zone);
  if (in_zone == 0)
    return refusal(NO_OBSERVATION_IN_ZONE + std::to_string(data.observations.size()) +
                   " observations of the data lies in zone " + name + " or has a symmetry copy there");
  if (absent == in_zone)
    return refusal("Every one of the " + std::to_string(in_zone) + " observations in zone " + name + ALL_ABSENT);
  return refusal(NONE_WITHIN_LIMITS + name + " lies within the resolution limits asked (low " +
                 limit_text(res_low, true) + ", high " + limit_text(res_high, false) +
                 "): its reflections have d from " + format("%.2f", d_low) + " to " + format("%.2f A", d_high));
}

// What the reader of reflection files would refuse in the zone's file, said of the reflection it is about:
// the projected cell, an amplitude that is no number or too large, more reflections than the table holds,
// an index beyond the map's grid, amplitudes all but zero. Rows are in the order they are written.
std::string zone_file_problem(const ZoneProjection &zone, const std::vector<ZoneReflection> &rows) {
  const std::string name = zone_name(zone.zone);
  const std::string cell_text = "a'=" + format("%.6f", zone.a) + " A, b'=" + format("%.6f", zone.b) + " A, gamma'=" +
                                format("%.3f", zone.gamma);
  const CellFault fault = plane_cell_fault(zone.a, zone.b, zone.gamma);
  if (fault == CellFault::LENGTH)
    return refusal(PROJECTED_CELL + name + " (" + cell_text +
                   ") has a length outside the 0.5 to 10000 A of a reflection file");
  if (fault == CellFault::ANGLE)
    return refusal(PROJECTED_CELL + name + " (" + cell_text + ") has an angle below 20 degrees");

  for (const ZoneReflection &r : rows)
    if (!std::isfinite(r.f) || !std::isfinite(r.sigma) || r.sigma < 0)
      return refusal("The reflection " + where(r, zone) + NO_FINITE_AMPLITUDE);
    else if (r.f > MAX_AMPLITUDE)
      return refusal("The reflection " + where(r, zone) + " has the amplitude " + format("%.3g", r.f) +
                     AMPLITUDE_TOO_LARGE);

  // The table holds every reflection with its copies by the plane group's operators and F(000).
  const int copies = plane_group_setting(zone.plane_group)->nops;
  const int most = (MAX_REFL - 1) / copies;
  if (static_cast<int>(rows.size()) > most) {
    std::vector<double> d;
    for (const ZoneReflection &r : rows) d.push_back(r.d);
    std::sort(d.begin(), d.end(), [](double x, double y) { return x > y; });
    return refusal("Zone " + name + " has " + std::to_string(rows.size()) + TOO_MANY_REFLECTIONS +
                   std::to_string(most) + " a file of plane group " + plane_group_name(zone.plane_group) +
                   " may hold: a high-resolution limit of " +
                   format("%.3f A", limit_above(d[static_cast<size_t>(most)])) + " keeps fewer");
  }

  // The grid at the start holds the indices of every copy the program makes by the plane group's operators:
  // (h, k) R for each real-space operator R.
  const PlaneGroupSetting &setting = *plane_group_setting(zone.plane_group);
  const ZoneReflection *beyond = nullptr;
  for (const ZoneReflection &r : rows) {
    const int h = r.index[0], k = r.index[1];
    int largest = 0;
    for (int j = 0; j < setting.nops; ++j) {
      const auto &m = setting.ops[j].r;
      largest = std::max({largest, std::abs(h * m[0][0] + k * m[1][0]), std::abs(h * m[0][1] + k * m[1][1])});
    }
    if (static_cast<float>(largest * START_DETAIL) > LARGEST_GRID && (!beyond || r.d > beyond->d)) beyond = &r;
  }
  if (beyond)
    return refusal("The reflection " + where(*beyond, zone) + INDEX_BEYOND_GRID + ": a high-resolution limit of " +
                   format("%.3f A", limit_above(beyond->d)) + " leaves such reflections out");

  // The reader's statistics on the amplitudes as written (three decimals), summed as it sums them.
  float sum = 0, largest = 0;
  for (const ZoneReflection &r : rows) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", r.f);
    float f = 0;
    read_number(text, &f);
    f = std::fabs(f);
    sum += f;
    largest = std::max(largest, f);
  }
  const float mean = sum / static_cast<float>(rows.size());
  if (static_cast<double>(mean) <= 0.01 || static_cast<double>(largest) <= 0.01)
    return refusal("The amplitudes of zone " + name + AMPLITUDES_ALL_BUT_ZERO + format("%.3f", mean) + ", largest " +
                   format("%.3f", largest) + "), below the 0.01 a reflection file needs");
  return "";
}

}  // namespace

void amplitude_of_intensity(double i, double sigma, double wilson, double *f, double *sigma_f) {
  const double ratio = i / sigma;
  double strong_f = 0, strong_sigma = 0, weak_f = 0, weak_sigma = 0;
  if (ratio > WEAK_UP_TO) {
    strong_f = std::sqrt(i);
    strong_sigma = sigma / (2.0 * strong_f);
  }
  if (ratio < STRONG_FROM) {
    // With the centric prior p(F) ~ exp(-F^2 / 2 wilson), the posterior of F given I is
    // exp(-(F^2 - m)^2 / 2 sigma^2) with m = I - sigma^2 / (2 wilson): F = sqrt(sigma) t.
    double mean, sd;
    centric_posterior(ratio - sigma / (2.0 * wilson), &mean, &sd);
    weak_f = std::sqrt(sigma) * mean;
    weak_sigma = std::sqrt(sigma) * sd;
  }
  const double w = std::min(std::max((ratio - WEAK_UP_TO) / (STRONG_FROM - WEAK_UP_TO), 0.0), 1.0);
  *f = w * strong_f + (1.0 - w) * weak_f;
  *sigma_f = w * strong_sigma + (1.0 - w) * weak_sigma;
}

namespace {

// One line of standard input without its line end, at most LONGEST characters kept: false at the end of
// the input (with nothing read), or once leaving is asked for. Read a byte at a time, unbuffered, so that
// nothing after the line is taken from the input, and with a wait that looks every tenth of a second
// whether leaving was asked for, so a signal just before it is not missed.
bool read_answer_line(std::string *line) {
  constexpr size_t LONGEST = 80;
  line->clear();
  bool any = false;
  for (;;) {
    pollfd input{0, POLLIN, 0};
    while (!leave_asked() && poll(&input, 1, 100) == 0) {
    }
    if (leave_asked()) return false;
    char c;
    const ssize_t got = read(0, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return any;
    any = true;
    if (c == '\n') return true;
    if (line->size() < LONGEST) *line += c;
  }
}

}  // namespace

bool read_zone_from_stdin(int *zone) {
  std::string line;
  while (read_answer_line(&line)) {
    const size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
    const std::string answer = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (answer == "1" || answer == "2" || answer == "3") {
      *zone = answer[0] - '0';
      return true;
    }
    say("Answer 1, 2 or 3.\nSelect a zone (1-3) : ");
  }
  return false;
}

std::string refusal(const std::string &why) { return refusal(3, why + ". Abort.", 1); }

std::string refusal(int before, const std::string &text, int after) {
  return std::string(static_cast<size_t>(before), '\n') + text + std::string(static_cast<size_t>(after), '\n');
}

std::string impossible_cell(const std::string &where, const double cell[6]) {
  const std::string problem = cell_problem(cell);
  return problem.empty() ? "" : refusal(where + CELL_IMPOSSIBLE + problem);
}

void say(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

std::string ask_zone(bool (*read_zone)(int *zone), int *choice) {
  say("Select a zone (1-3) : ");
  if (!read_zone(choice) || *choice < 1 || *choice > 3) return refusal(2, UNRECOGNISED_ZONE_SELECTION, 2);
  return "";
}

std::string convert_data_file(Reader read, const std::string &name, const std::string &target,
                              bool (*read_zone)(int *zone), const ResolutionRange &limits) {
  ZoneData data;
  const std::string problem = read(name, &data);
  return problem.empty() ? write_zone_file(data, target, read_zone, limits.low, limits.high) : problem;
}

void run_conversion(const char *kind, const std::function<std::string()> &convert) {
  say(std::string("\n\n\n\n") + kind + " file defined on input. Attempting to interpret as such ...\n\n");
  const std::string problem = convert();
  leave_if_asked();  // a conversion cut short by a request to leave ends as ESC does, and has cleaned up after itself
  if (!problem.empty()) fail(problem.c_str());
}

void run_conversion(const char *kind, Reader read, const char *name, const char *target,
                    const ResolutionRange &limits) {
  run_conversion(kind, [&] { return convert_data_file(read, name, target, read_zone_from_stdin, limits); });
}

std::array<ZoneProjection, 3> list_zones(const std::string &group_name, const gemmi::UnitCell &cell,
                                         const gemmi::GroupOps &ops) {
  char text[300];
  std::snprintf(text, sizeof text, "Space group %s, cell %.4f %.4f %.4f %.3f %.3f %.3f\n", group_name.c_str(), cell.a,
                cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
  say(text);
  // Symmetry equivalents must be equally long; a cell that breaks that still gives projected cells, but
  // of another lattice than the group's.
  const double longest = std::max({cell.a, cell.b, cell.c});
  if (!gemmi::UnitCell(cell).is_compatible_with_groupops(ops, 1.0e-3 * longest * longest))
    say("Warning: the cell does not have the symmetry of the space group; the zones are projected from it as given.\n");
  const std::array<ZoneProjection, 3> zones = project_zones(ops, cell);
  for (const ZoneProjection &z : zones) say(z.description());
  return zones;
}

std::string no_centric_zone(const std::array<ZoneProjection, 3> &zones, const std::string &group_name) {
  for (const ZoneProjection &z : zones)
    if (z.centric) return "";
  return refusal("No zone of space group " + group_name + NO_CENTRIC_ZONE);
}

std::string zone_not_centric(const std::array<ZoneProjection, 3> &zones, int choice) {
  const ZoneProjection &zone = zones[choice - 1];
  if (zone.centric) return "";
  int centric = 0;
  for (const ZoneProjection &z : zones) centric += z.centric;
  return refusal(2,
                 "Zone " + std::to_string(choice) + " (" + zone_name(zone.zone) + ")" + ZONE_NOT_CENTRIC +
                     (centric > 1 ? "s are " : " is ") + zone_list(zones) + ". Abort.",
                 2);
}

bool write_zone_rows(const ZoneProjection &zone, const std::vector<ZoneRow> &rows, const std::string &target,
                     std::string *why) {
  return write_file_atomically(
      target.c_str(),
      [&](FILE *out) {
        std::fprintf(out, "CELL %f %f %f\n", zone.a, zone.b, zone.gamma);
        std::fprintf(out, "SYMMETRY %d\n", zone.plane_group);
        for (const ZoneRow &row : rows)
          std::fprintf(out, " % 3d % 3d % 12.3f % 10.3f\n", row.index[0], row.index[1], row.f, row.sigma);
      },
      why);
}

std::string write_zone_file(const ZoneData &data, const std::string &target, bool (*read_zone)(int *zone),
                            double res_low, double res_high) {
  const gemmi::UnitCell &cell = data.cell;
  // The projections are computed from the cell's metric, which an absurd cell makes no number.
  const double cell_values[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  const std::string bad_cell = cell_problem(cell_values);
  if (!bad_cell.empty()) return refusal(DATA_CELL_IMPOSSIBLE + bad_cell);
  const std::array<ZoneProjection, 3> zones = list_zones(data.group_name, cell, data.ops);
  const std::string none = no_centric_zone(zones, data.group_name);
  if (!none.empty()) return none;
  int centric = 0, choice = 0;
  for (const ZoneProjection &z : zones) {
    centric += z.centric;
    if (z.centric && choice == 0) choice = static_cast<int>(z.zone);
  }
  if (centric > 1) {
    const std::string unrecognised = ask_zone(read_zone, &choice);
    if (!unrecognised.empty()) return unrecognised;
    say("\n");
  }
  const std::string refused = zone_not_centric(zones, choice);
  if (!refused.empty()) return refused;
  return write_zone(data, zones[choice - 1], target, res_low, res_high);
}

std::string write_zone(const ZoneData &data, const ZoneProjection &zone, const std::string &target, double res_low,
                       double res_high) {
  const gemmi::UnitCell &cell = data.cell;
  const char *const name = zone_name(zone.zone);

  // The rotations that take an observation to its copies: hkl -> hkl R for every operator R of the group,
  // and -hkl R for the Friedel mates.
  std::set<std::array<int, 9>> rotations;
  for (const gemmi::Op &op : data.ops.sym_ops)
    for (int sign : {1, -1}) {
      std::array<int, 9> m{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[3 * i + j] = sign * op.rot[i][j] / gemmi::Op::DEN;
      rotations.insert(m);
    }

  int in_zone = 0, absent = 0, outside = 0;
  double d_low = 0, d_high = 0;  // the spacings of the zone's reflections, whatever the limits
  std::map<std::array<int, 2>, ZoneReflection> reflections;
  std::vector<std::array<int, 2>> given;  // the reflections one observation has counted for
  for (size_t n = 0; n < data.observations.size(); ++n) {
    // Millions of observations take a second or more: a request to leave is heard meanwhile.
    if (n % 65536 == 0 && leave_asked()) return refusal("Left at the user's request");
    const Observation &o = data.observations[n];
    if (o.h == 0 && o.k == 0 && o.l == 0) continue;
    const int hkl[3] = {o.h, o.k, o.l};
    bool seen = false, present = false;  // a copy in the zone; one that is not absent
    given.clear();
    for (const std::array<int, 9> &m : rotations) {
      const int z = zone.zero;
      if (hkl[0] * m[z] + hkl[1] * m[3 + z] + hkl[2] * m[6 + z] != 0) continue;
      const gemmi::Op::Miller copy{{hkl[0] * m[0] + hkl[1] * m[3] + hkl[2] * m[6],
                                    hkl[0] * m[1] + hkl[1] * m[4] + hkl[2] * m[7],
                                    hkl[0] * m[2] + hkl[1] * m[5] + hkl[2] * m[8]}};
      seen = true;
      int hk[2];
      if (data.ops.is_systematically_absent(copy) || !zone.index(copy, hk)) continue;
      present = true;
      const double d = cell.calculate_d(copy);
      d_low = std::max(d_low, d);
      d_high = d_high == 0 ? d : std::min(d_high, d);
      if (!(res_high <= d && d <= res_low)) continue;
      const std::array<int, 2> key = unique_index(zone.plane_group, hk[0], hk[1]);
      if (std::find(given.begin(), given.end(), key) != given.end()) continue;
      given.push_back(key);
      const auto [entry, fresh] = reflections.try_emplace(key);
      if (fresh) {
        entry->second.index = key;
        entry->second.hkl = {o.h, o.k, o.l};
        entry->second.d = d;
      }
      entry->second.merged.add(o.value, o.sigma);
    }
    if (!seen) continue;
    ++in_zone;
    if (given.empty()) ++(present ? outside : absent);
  }

  std::vector<ZoneReflection> rows;
  rows.reserve(reflections.size());
  for (auto &entry : reflections) rows.push_back(entry.second);
  int weak = 0;
  if (data.intensities) weak = amplitudes_of_intensities(&rows);
  else
    for (ZoneReflection &r : rows) {
      r.f = r.merged.value();
      r.sigma = r.merged.sigma();
    }

  if (rows.empty()) return nothing_kept(data, zone, in_zone, absent, res_low, res_high, d_low, d_high);
  const std::string problem = zone_file_problem(zone, rows);
  if (!problem.empty()) return problem;
  std::vector<ZoneRow> lines;
  lines.reserve(rows.size());
  for (const ZoneReflection &r : rows) lines.push_back(ZoneRow{r.index, r.f, r.sigma});
  std::string why;
  if (!write_zone_rows(zone, lines, target, &why)) return refusal(CANNOT_CREATE_FILE + target + "\": " + why);

  char text[300];
  std::snprintf(text, sizeof text,
                "%d observations in zone %s: %d systematically absent, %d outside the resolution limits; %d merged "
                "into %d unique reflections.\n",
                in_zone, name, absent, outside, in_zone - absent - outside, static_cast<int>(rows.size()));
  say(text);
  if (data.negative_sigmas > 0) say(std::to_string(data.negative_sigmas) + " observations with a negative sigma were left out.\n");
  if (weak > 0) {
    std::snprintf(text, sizeof text,
                  "%d reflections with I below 5 sigma(I) were given the posterior mean of |F| (French and Wilson).\n",
                  weak);
    say(text);
  }
  return "";
}
