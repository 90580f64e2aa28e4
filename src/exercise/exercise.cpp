// An exercise from a crystal structure: the structure factors of one centric zone through gemmi (its
// International Tables scattering factors, the displacements and occupancies of the sites), moved to the
// origin of the projection's plane-group setting, and written as a reflection file and a signs file.
#include "exercise/exercise.h"
#include <cerrno>              // for errno, ERANGE
#include <algorithm>           // for std::sort
#include <cmath>               // for sqrt, log, cos, hypot, fabs, floor, ceil, isfinite
#include <cstdio>              // for FILE, fprintf, printf, snprintf
#include <cstdlib>             // for strtod, strtoul
#include <cstring>             // for strcmp
#include <gemmi/it92.hpp>      // for gemmi::IT92
#include <gemmi/sfcalc.hpp>    // for gemmi::StructureFactorCalculator
#include <map>                 // for std::map
#include <random>              // for std::mt19937
#include <strings.h>           // for strcasecmp
#include "core/files.h"        // for write_file_atomically
#include "core/planegroups.h"  // for fill_group_table
#include "core/state.h"        // for group, MAX_REFL
#include "import/zone_file.h"  // for list_zones, no_centric_zone, zone_not_centric, write_zone_rows, refusal

namespace {

constexpr double PI = 3.14159265358979323846;
// Reflections whose |F| is below this are written as 0.000: their sign means nothing.
constexpr double LEAST_F = 0.0005;
// Most index combinations tried: a zone needing more holds far more reflections than the program can.
constexpr double MAX_TRIED = 4.0e6;

const char USAGE[] =
    "Usage : tavelin-exercise [--noise SEED] STRUCTURE ZONE [high res]\n"
    "        STRUCTURE: a small-molecule CIF or an mmCIF file of coordinates\n"
    "        ZONE: hk0, 0kl or h0l; high res: the resolution limit in A (default 1.0)\n"
    "        --noise SEED: |F| drawn about the true value with its sigma, the draw set by the whole number SEED\n";

// The names of the three zones, in the order of Zone.
const char *const ZONE_NAMES[3] = {"hk0", "0kl", "h0l"};

// A standard normal deviate (Box and Muller) from two 32-bit draws of the generator, whose sequence is
// the same on every machine.
double normal_deviate(std::mt19937 &draw) {
  const double u1 = (draw() + 0.5) / 4294967296.0, u2 = (draw() + 0.5) / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
}

// The structure file's name without its directory and its ending.
std::string base_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

// The least high-resolution limit (to 0.01 A) that keeps at most `keep` of the reflections, whose
// spacings d are sorted from the largest down.
double limit_keeping(const std::vector<double> &d, size_t keep) {
  return std::ceil(d[keep] * 100.0 + 1.0e-6) / 100.0;
}

}  // namespace

std::string parse_exercise_arguments(int argc, const char *const *argv, ExerciseRequest *request) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--noise") != 0) {
      words.push_back(argv[i]);
      continue;
    }
    char *end = nullptr;
    errno = 0;
    const char *seed = i + 1 < argc ? argv[++i] : "";
    const unsigned long value = std::strtoul(seed, &end, 10);
    if (request->noise || !*seed || *end || errno == ERANGE || seed[0] == '-' || value > 0xffffffffUL) return USAGE;
    request->noise = true;
    request->seed = value;
  }
  if (words.size() < 2 || words.size() > 3) return USAGE;
  request->structure = words[0];
  int zone = 0;
  for (int z = 0; z < 3; ++z)
    if (strcasecmp(words[1].c_str(), ZONE_NAMES[z]) == 0) zone = z + 1;
  if (zone == 0) return "\n\n\nThe zone \"" + words[1] + "\" is none of hk0, 0kl and h0l.\n\n" + USAGE;
  request->zone = static_cast<Zone>(zone);
  if (words.size() == 3) {
    char *end = nullptr;
    const double d = std::strtod(words[2].c_str(), &end);
    if (end == words[2].c_str() || *end || !std::isfinite(d) || !(d > 0))
      return "\n\n\nThe high-resolution limit \"" + words[2] + "\" is not a positive number of Angstrom.\n\n" + USAGE;
    request->d_min = d;
  }
  return "";
}

std::complex<double> projected_factor(const Crystal &crystal, const ZoneProjection &zone, const gemmi::Op::Miller &hkl) {
  gemmi::StructureFactorCalculator<gemmi::IT92<double>> calculator(crystal.structure.cell);
  const std::complex<double> f = calculator.calculate_sf_from_small_structure(crystal.structure, hkl);
  return f * std::polar(1.0, 2.0 * PI * zone.phase_shift(hkl));
}

std::string make_exercise(const Crystal &crystal, const ExerciseRequest &request, Exercise *exercise) {
  const gemmi::UnitCell &cell = crystal.structure.cell;
  const gemmi::GroupOps ops = crystal.group->operations();
  const std::string group_name = crystal.group->xhm();
  const std::array<ZoneProjection, 3> zones = list_zones(group_name, cell, ops);
  std::string refused = no_centric_zone(zones, group_name);
  if (refused.empty()) refused = zone_not_centric(zones, static_cast<int>(request.zone));
  if (!refused.empty()) return refused;
  const ZoneProjection &zone = zones[static_cast<int>(request.zone) - 1];
  exercise->zone = zone;

  // The unique reflections of the zone within the limit, by the projection's indices: on the projection's
  // lattice, not absent in the crystal, and the one of each set of equivalents that stands for them all.
  const double lengths[3] = {cell.a, cell.b, cell.c};
  // |h| <= a / d, since 1/d is at least the reciprocal vector's component along a, which is h / a.
  const double reach[2] = {lengths[zone.first] / request.d_min, lengths[zone.second] / request.d_min};
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f A", request.d_min);
  const std::string where = request.structure + ", zone " + zone_name(zone.zone);
  if ((2.0 * reach[0] + 1.0) * (2.0 * reach[1] + 1.0) > MAX_TRIED)
    return refusal(where + ": to " + limit +
                   " the zone holds far more reflections than the program can; take a larger high-resolution limit");
  const int range[2] = {static_cast<int>(reach[0]), static_cast<int>(reach[1])};
  std::map<std::array<int, 2>, gemmi::Op::Miller> unique;
  for (int i = -range[0]; i <= range[0]; ++i)
    for (int j = -range[1]; j <= range[1]; ++j) {
      gemmi::Op::Miller hkl{{0, 0, 0}};
      hkl[zone.first] = i;
      hkl[zone.second] = j;
      int hk[2];
      if ((i == 0 && j == 0) || cell.calculate_d(hkl) < request.d_min || ops.is_systematically_absent(hkl) ||
          !zone.index(hkl, hk))
        continue;
      const std::array<int, 2> index{hk[0], hk[1]};
      if (unique_index(zone.plane_group, hk[0], hk[1]) == index) unique[index] = hkl;
    }

  // The program's table holds each reflection with its symmetry copies and F(000).
  fill_group_table();
  const size_t most = static_cast<size_t>((MAX_REFL - 1) / (group[zone.plane_group][0] + 1));
  if (unique.size() > most) {
    std::vector<double> d;
    for (const auto &entry : unique) d.push_back(cell.calculate_d(entry.second));
    std::sort(d.rbegin(), d.rend());
    char text[200];
    std::snprintf(text, sizeof text, " has %zu unique reflections to %s, more than the program holds in plane group %s "
                  "(%zu); a high-resolution limit of %.2f A keeps few enough", unique.size(), limit,
                  plane_group_name(zone.plane_group), most, limit_keeping(d, most));
    return refusal(where + text);
  }

  exercise->f000 = projected_factor(crystal, zone, gemmi::Op::Miller{{0, 0, 0}}).real();
  std::mt19937 draw(static_cast<std::mt19937::result_type>(request.seed));
  exercise->reflections.clear();
  exercise->zeros = 0;
  for (const auto &[index, hkl] : unique) {
    const double f = projected_factor(crystal, zone, hkl).real();
    if (!std::isfinite(f)) return refusal(where + ": the structure factor of " + std::to_string(hkl[0]) + " " +
                                          std::to_string(hkl[1]) + " " + std::to_string(hkl[2]) + " is not a number");
    if (std::fabs(f) < LEAST_F) {
      ++exercise->zeros;
      continue;
    }
    const double sigma = std::hypot(RELATIVE_ERROR * f, ERROR_FLOOR * exercise->f000);
    const double observed = request.noise ? std::fabs(f + sigma * normal_deviate(draw)) : std::fabs(f);
    exercise->reflections.push_back(ExerciseReflection{index, hkl, f, observed, sigma});
  }
  return "";
}

std::string exercise_name(const ExerciseRequest &request, const char *ending) {
  return base_name(request.structure) + "_" + ZONE_NAMES[static_cast<int>(request.zone) - 1] + ending;
}

std::string write_exercise(const Crystal &crystal, const ExerciseRequest &request, const Exercise &exercise) {
  const ZoneProjection &zone = exercise.zone;
  const std::string in_name = exercise_name(request, ".in"), signs_name = exercise_name(request, ".signs");
  std::string why;
  const bool signs_written = write_file_atomically(
      signs_name.c_str(),
      [&](FILE *out) {
        std::fprintf(out, "# true signs for %s: zone %s of %s in %s, plane group %d (%s), cell %.3f %.3f %.3f, d_min %.2f\n",
                     in_name.c_str(), zone_name(zone.zone), request.structure.c_str(), crystal.group->xhm().c_str(),
                     zone.plane_group, plane_group_name(zone.plane_group), zone.a, zone.b, zone.gamma, request.d_min);
        std::fprintf(out, "# h'=%s, k'=%s, origin at %s\n", zone.index_text(0).c_str(), zone.index_text(1).c_str(),
                     zone.origin_text().c_str());
        std::fprintf(out, "# sigma(F) = sqrt((%g |F|)^2 + (%g F000)^2)", RELATIVE_ERROR, ERROR_FLOOR);
        if (request.noise) std::fprintf(out, "; |F| drawn with it, seed %lu", request.seed);
        std::fprintf(out, "\n# F000 %.2f\n", exercise.f000);
        // The sites of the asymmetric unit in the projection's cell: label, element, x', y', occupancy.
        for (const gemmi::SmallStructure::Site &site : crystal.structure.sites) {
          const std::array<double, 2> u = zone.position({site.fract.x, site.fract.y, site.fract.z});
          std::fprintf(out, "# atom %s %s %.4f %.4f %.3g\n", site.label.c_str(), site.element.name(),
                       u[0] - std::floor(u[0]), u[1] - std::floor(u[1]), site.occ);
        }
        for (const ExerciseReflection &r : exercise.reflections)
          std::fprintf(out, "%d %d %d\n", r.index[0], r.index[1], r.F < 0 ? -1 : 1);
      },
      &why);
  if (!signs_written) return refusal("Can not create the file \"" + signs_name + "\": " + why);
  std::vector<ZoneRow> rows;
  for (const ExerciseReflection &r : exercise.reflections) rows.push_back(ZoneRow{r.index, r.F_obs, r.sigma});
  if (!write_zone_rows(zone, rows, in_name, &why)) return refusal("Can not create the file \"" + in_name + "\": " + why);
  return "";
}

std::string run_exercise(int argc, const char *const *argv) {
  ExerciseRequest request;
  std::string problem = parse_exercise_arguments(argc, argv, &request);
  if (!problem.empty()) return problem;
  static Crystal crystal;
  problem = read_structure(request.structure, &crystal);
  if (!problem.empty()) return problem;
  static Exercise exercise;
  problem = make_exercise(crystal, request, &exercise);
  if (!problem.empty()) return problem;
  problem = write_exercise(crystal, request, exercise);
  if (!problem.empty()) return problem;
  const ZoneProjection &zone = exercise.zone;
  std::printf("%s: %zu reflections of zone %s to %.2f A, plane group %s, F(000) %.2f.\n",
              exercise_name(request, ".in").c_str(), exercise.reflections.size(), zone_name(zone.zone), request.d_min,
              plane_group_name(zone.plane_group), exercise.f000);
  if (exercise.zeros > 0)
    std::printf("%d reflection%s whose |F| rounds to 0.000 left out.\n", exercise.zeros, exercise.zeros == 1 ? "" : "s");
  std::printf("%s: the true signs.\n", exercise_name(request, ".signs").c_str());
  return "";
}
