// One zone of a 3-D data set written as the program's reflection file.
#include "import/zone_file.h"
#include <algorithm>        // for std::max
#include <array>            // for std::array
#include <cmath>            // for sqrt, cos, isfinite
#include <cstdio>           // for fputs, fflush, snprintf, fprintf, scanf
#include <map>              // for std::map
#include <poll.h>           // for poll, pollfd
#include "core/fail.h"      // for fail
#include "core/files.h"     // for write_file_atomically
#include "core/leave.h"     // for leave_asked, leave_if_asked
#include "core/state.h"     // for RES_LOW, RES_HIGH
#include "import/zone.h"    // for project_zones, ZoneProjection, unique_index, zone_name

namespace {

// Below this a standard deviation counts as none: the observation gets no weight of its own.
constexpr double LEAST_SIGMA = 1.0e-20;
// The amplitude of a reflection measured with I <= 0 is this fraction of sqrt(sigma(I)) (at least
// WEAKEST_F): small, positive, and below what an intensity of one sigma would give.
constexpr double WEAK_FRACTION = 0.5;
constexpr double WEAKEST_F = 0.01;
constexpr double DEGREE = 3.14159265358979323846 / 180.0;

void say(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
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

}  // namespace

bool read_zone_from_stdin(int *zone) {
  // The wait looks every tenth of a second whether leaving was asked for, so a signal just before it is
  // not missed.
  pollfd input{0, POLLIN, 0};
  while (!leave_asked() && poll(&input, 1, 100) == 0) {
  }
  return !leave_asked() && std::scanf("%d", zone) == 1;
}

std::string refusal(const std::string &why) { return "\n\n\n" + why + ". Abort.\n"; }

std::string convert_data_file(Reader read, const std::string &name, const std::string &target,
                              bool (*read_zone)(int *zone)) {
  ZoneData data;
  const std::string problem = read(name, &data);
  return problem.empty() ? write_zone_file(data, target, read_zone, RES_LOW, RES_HIGH) : problem;
}

void run_conversion(const char *kind, Reader read, const char *name, const char *target) {
  say(std::string("\n\n\n\n") + kind + " file defined on input. Attempting to interpret as such ...\n\n");
  const std::string problem = convert_data_file(read, name, target, read_zone_from_stdin);
  leave_if_asked();  // a conversion cut short by a request to leave ends as ESC does
  if (!problem.empty()) fail(problem.c_str());
}

std::string cell_problem(const double cell[6]) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(cell[i])) return "a cell parameter is not a number";
  for (int i = 0; i < 3; ++i)
    if (!(cell[i] > 0.0 && cell[i] <= 100000.0)) return "a cell length is not between 0 and 100000 A";
  for (int i = 3; i < 6; ++i)
    if (!(cell[i] > 0.0 && cell[i] < 180.0)) return "a cell angle is not between 0 and 180 degrees";
  const double ca = std::cos(cell[3] * DEGREE), cb = std::cos(cell[4] * DEGREE), cg = std::cos(cell[5] * DEGREE);
  // The volume factor: the angles must make a cell of positive volume.
  if (!(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6)) return "the cell angles make no cell";
  return "";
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
  return refusal("No zone of space group " + group_name +
                 " is centric, so none projects onto a plane group this program works in");
}

std::string zone_not_centric(const std::array<ZoneProjection, 3> &zones, int choice) {
  const ZoneProjection &zone = zones[choice - 1];
  if (zone.centric) return "";
  int centric = 0;
  for (const ZoneProjection &z : zones) centric += z.centric;
  return "\n\nZone " + std::to_string(choice) + " (" + zone_name(zone.zone) + ") is not centric; the centric " +
         (centric > 1 ? "zones are " : "zone is ") + zone_list(zones) + ". Abort.\n\n";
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
  const std::array<ZoneProjection, 3> zones = list_zones(data.group_name, cell, data.ops);
  const std::string none = no_centric_zone(zones, data.group_name);
  if (!none.empty()) return none;
  int centric = 0, choice = 0;
  for (const ZoneProjection &z : zones) {
    centric += z.centric;
    if (z.centric && choice == 0) choice = static_cast<int>(z.zone);
  }
  if (centric > 1) {
    say("Select a zone (1-3) : ");
    if (!read_zone(&choice) || choice < 1 || choice > 3) return "\n\nUnrecognised zone selection. Abort.\n\n";
    say("\n");
  }
  const std::string refused = zone_not_centric(zones, choice);
  if (!refused.empty()) return refused;
  const ZoneProjection &zone = zones[choice - 1];

  int in_zone = 0, absent = 0, outside = 0;
  std::map<std::array<int, 2>, Merged> reflections;
  for (const Observation &o : data.observations) {
    const gemmi::Op::Miller hkl{{o.h, o.k, o.l}};
    if (hkl[zone.zero] != 0 || (o.h == 0 && o.k == 0 && o.l == 0)) continue;
    ++in_zone;
    int hk[2];
    if (data.ops.is_systematically_absent(hkl) || !zone.index(hkl, hk)) {
      ++absent;
      continue;
    }
    const double d = cell.calculate_d(hkl);
    if (!(res_high <= d && d <= res_low)) {
      ++outside;
      continue;
    }
    reflections[unique_index(zone.plane_group, hk[0], hk[1])].add(o.value, o.sigma);
  }

  int weak = 0;
  std::vector<ZoneRow> rows;
  for (const auto &[index, merged] : reflections) {
    double f = merged.value(), sigma = merged.sigma();
    if (data.intensities) {
      // F = sqrt(I) and sigma(F) = sigma(I) / 2F; an intensity at or below zero gives a small F.
      if (f <= 0.0) {
        ++weak;
        f = std::max(WEAK_FRACTION * std::sqrt(sigma), WEAKEST_F);
      } else {
        f = std::sqrt(f);
      }
      sigma = sigma / (2.0 * f);
    }
    rows.push_back(ZoneRow{index, f, sigma});
  }
  std::string why;
  if (!write_zone_rows(zone, rows, target, &why)) return refusal("Can not create the file \"" + target + "\": " + why);

  char text[300];
  std::snprintf(text, sizeof text,
                "%d observations in zone %s: %d systematically absent, %d outside the resolution limits; %d merged "
                "into %d unique reflections.\n",
                in_zone, zone_name(zone.zone), absent, outside, in_zone - absent - outside,
                static_cast<int>(reflections.size()));
  say(text);
  if (data.negative_sigmas > 0) say(std::to_string(data.negative_sigmas) + " observations with a negative sigma were left out.\n");
  if (weak > 0) {
    std::snprintf(text, sizeof text,
                  "%d reflections with I <= 0 were given the amplitude 0.5 sqrt(sigma(I)) (at least 0.01).\n", weak);
    say(text);
  }
  return "";
}
