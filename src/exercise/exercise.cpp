// An exercise from a crystal structure: the structure factors of one centric zone through gemmi (its
// International Tables scattering factors, the displacements and occupancies of the sites), moved to the
// origin of the projection's plane-group setting, and written as a reflection file and a signs file.
#include "exercise/exercise.h"
#include <algorithm>           // for std::sort, std::min
#include <cmath>               // for sqrt, log, cos, hypot, fabs, floor, ceil, isfinite
#include <cstdio>              // for FILE, fprintf, printf, snprintf
#include <cstdlib>             // for getenv, mkdtemp
#include <cfloat>              // for DBL_MAX
#include <cstring>             // for strcmp, memcmp
#include <gemmi/it92.hpp>      // for gemmi::IT92
#include <gemmi/sfcalc.hpp>    // for gemmi::StructureFactorCalculator
#include <map>                 // for std::map
#include <random>              // for std::mt19937
#include <sstream>             // for std::istringstream
#include <unistd.h>            // for unlink, rmdir
#include "core/cell.h"         // for plane_cell_fault, CellFault
#include "core/files.h"        // for read_regular_file, error_text, write_pair_atomically
#include "core/numbers.h"      // for read_integer, read_number, LEAST_POSITIVE
#include "core/leave.h"        // for leave_if_asked, set_leave
#include "core/planegroups.h"  // for fill_group_table, plane_group_setting, plane_group_name
#include "core/reader.h"       // for is_mtz_name, is_cif_data, converted_name
#include "core/reflection_file.h"  // for parse_reflection_file
#include "core/state.h"            // for MAX_REFL
#include "import/mmcif.h"      // for read_mmcif
#include "import/shelx.h"      // for read_shelx
#include "import/zone_file.h"  // for list_zones, no_centric_zone, zone_not_centric, write_zone_file, refusal,
                               // ResolutionRange
#include "import/zone_refusals.h"  // for CANNOT_CREATE_FILE
#include "mtz/mtz.h"           // for convert_mtz

namespace {

constexpr double PI = 3.14159265358979323846;
// Reflections whose |F| is below this are written as 0.000: their sign means nothing.
constexpr double LEAST_F = 0.0005;
// Most index combinations tried: a zone needing more holds far more reflections than the program can.
constexpr double MAX_TRIED = 4.0e6;

const char USAGE[] =
    "Usage : tavelin-exercise [--noise SEED] STRUCTURE ZONE [high res] [--observed DATA]\n"
    "        STRUCTURE: a small-molecule CIF or an mmCIF file of coordinates\n"
    "        ZONE: hk0, 0kl or h0l; high res: the resolution limit in A (default 1.0, with DATA its own)\n"
    "        --noise SEED: |F| drawn about the true value with its sigma, the draw set by the whole number SEED\n"
    "        --observed DATA: the observed |F| of the zone from DATA (MTZ, SHELX .hkl or .fcf, CIF), with the\n"
    "        signs the structure gives them\n";
// Seconds the CCP4 library may stay silent while it reads an MTZ file.
constexpr int LIBRARY_SILENCE = 20;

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
    if (std::strcmp(argv[i], "--observed") == 0) {
      if (!request->observed.empty() || i + 1 == argc || argv[i + 1][0] == '\0') return USAGE;
      request->observed = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--noise") != 0) {
      words.push_back(argv[i]);
      continue;
    }
    long seed = 0;
    if (request->noise || !read_integer(i + 1 < argc ? argv[++i] : "", 0, 0xffffffffL, &seed)) return USAGE;
    request->noise = true;
    request->seed = static_cast<unsigned long>(seed);
  }
  if (request->noise && !request->observed.empty()) return USAGE;  // observed amplitudes carry their own errors
  if (words.size() < 2 || words.size() > 3) return USAGE;
  request->structure = words[0];
  if (!zone_of_name(words[1].c_str(), &request->zone))
    return "\n\n\nThe zone \"" + words[1] + "\" is none of " + zone_name(Zone::HK0) + ", " + zone_name(Zone::ZERO_KL) +
           " and " + zone_name(Zone::H0L) + ".\n\n" + USAGE;
  if (words.size() == 3) {
    double d;
    if (!read_number(words[2], LEAST_POSITIVE, DBL_MAX, &d))
      return "\n\n\nThe high-resolution limit \"" + words[2] + "\" is not a positive number of Angstrom.\n\n" + USAGE;
    request->d_min = d;
    request->limit_given = true;
  }
  return "";
}

std::complex<double> projected_factor(const Crystal &crystal, const ZoneProjection &zone, const gemmi::Op::Miller &hkl) {
  gemmi::StructureFactorCalculator<gemmi::IT92<double>> calculator(crystal.structure.cell);
  const std::complex<double> f = calculator.calculate_sf_from_small_structure(crystal.structure, hkl);
  return f * std::polar(1.0, 2.0 * PI * zone.phase_shift(hkl));
}

namespace {

// The zone asked for, listed with the others; "" or the refusal when it is not centric or its cell is
// none the program can draw.
std::string exercise_zone(const Crystal &crystal, const ExerciseRequest &request, ZoneProjection *zone) {
  const gemmi::UnitCell &cell = crystal.structure.cell;
  const std::string group_name = crystal.group->xhm();
  const std::array<ZoneProjection, 3> zones = list_zones(group_name, cell, crystal.group->operations());
  std::string refused = no_centric_zone(zones, group_name);
  if (refused.empty()) refused = zone_not_centric(zones, static_cast<int>(request.zone));
  if (!refused.empty()) return refused;
  *zone = zones[static_cast<int>(request.zone) - 1];
  if (plane_cell_fault(zone->a, zone->b, zone->gamma) != CellFault::NONE) {
    char text[200];
    std::snprintf(text, sizeof text, ": the projected cell a'=%g, b'=%g, gamma'=%g is none the program draws (a' and "
                  "b' from 0.5 to 10000 A, gamma' at least 20 degrees)", zone->a, zone->b, zone->gamma);
    return refusal(request.structure + ", zone " + zone_name(zone->zone) + text);
  }
  return "";
}

// The unique reflections of the zone with d >= d_min by the projection's indices: on the projection's
// lattice, not absent in the crystal, and the one of each set of equivalents that stands for them all.
std::string zone_reflections(const Crystal &crystal, const ZoneProjection &zone, double d_min, const std::string &where,
                             std::map<std::array<int, 2>, gemmi::Op::Miller> *unique) {
  const gemmi::UnitCell &cell = crystal.structure.cell;
  const gemmi::GroupOps ops = crystal.group->operations();
  const double lengths[3] = {cell.a, cell.b, cell.c};
  // |h| <= a / d, since 1/d is at least the reciprocal vector's component along a, which is h / a.
  const double reach[2] = {lengths[zone.first] / d_min, lengths[zone.second] / d_min};
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f A", d_min);
  if ((2.0 * reach[0] + 1.0) * (2.0 * reach[1] + 1.0) > MAX_TRIED)
    return refusal(where + ": to " + limit +
                   " the zone holds far more reflections than the program can; take a larger high-resolution limit");
  const int range[2] = {static_cast<int>(reach[0]), static_cast<int>(reach[1])};
  unique->clear();
  for (int i = -range[0]; i <= range[0]; ++i)
    for (int j = -range[1]; j <= range[1]; ++j) {
      gemmi::Op::Miller hkl{{0, 0, 0}};
      hkl[zone.first] = i;
      hkl[zone.second] = j;
      int hk[2];
      if ((i == 0 && j == 0) || cell.calculate_d(hkl) < d_min || ops.is_systematically_absent(hkl) ||
          !zone.index(hkl, hk))
        continue;
      const std::array<int, 2> index{hk[0], hk[1]};
      if (unique_index(zone.plane_group, hk[0], hk[1]) == index) (*unique)[index] = hkl;
    }
  if (unique->empty())
    return refusal(where + ": no reflection of the zone has a spacing of " + limit +
                   " or more; take a smaller high-resolution limit");
  return "";
}

// The reflection (h, k, l) of the zone whose projection's indices are index; false when there is none.
bool crystal_index(const ZoneProjection &zone, const std::array<int, 2> &index, gemmi::Op::Miller *hkl) {
  // Invert h'_i = (h_first edge[i][0] + h_second edge[i][1]) / 24.
  const long e00 = zone.edge[0][0], e01 = zone.edge[0][1], e10 = zone.edge[1][0], e11 = zone.edge[1][1];
  const long det = e00 * e11 - e01 * e10;
  if (det == 0) return false;
  const long p = 24L * (e11 * index[0] - e01 * index[1]), q = 24L * (e00 * index[1] - e10 * index[0]);
  if (p % det != 0 || q % det != 0 || std::labs(p / det) > 1000000 || std::labs(q / det) > 1000000) return false;
  *hkl = gemmi::Op::Miller{{0, 0, 0}};
  (*hkl)[zone.first] = static_cast<int>(p / det);
  (*hkl)[zone.second] = static_cast<int>(q / det);
  int back[2];
  return zone.index(*hkl, back) && back[0] == index[0] && back[1] == index[1];
}

// The folder of the observed data's conversion, removed on every way out.
std::string scratch;
void remove_scratch() {
  if (scratch.empty()) return;
  unlink((scratch + "/observed.in").c_str());
  rmdir(scratch.c_str());
  scratch.clear();
}

// The zone question of the conversion, answered with the zone of the command line.
Zone asked_zone = Zone::HK0;
bool answer_zone(int *zone) {
  *zone = static_cast<int>(asked_zone);
  std::printf("%d", *zone);
  return true;
}

}  // namespace

std::string make_exercise(const Crystal &crystal, const ExerciseRequest &request, Exercise *exercise) {
  const gemmi::UnitCell &cell = crystal.structure.cell;
  std::string refused = exercise_zone(crystal, request, &exercise->zone);
  if (!refused.empty()) return refused;
  const ZoneProjection &zone = exercise->zone;
  exercise->d_min = request.d_min;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f A", request.d_min);
  const std::string where = request.structure + ", zone " + zone_name(zone.zone);
  std::map<std::array<int, 2>, gemmi::Op::Miller> unique;
  refused = zone_reflections(crystal, zone, request.d_min, where, &unique);
  if (!refused.empty()) return refused;

  // The program's table holds each reflection with its symmetry copies and F(000).
  const size_t most = static_cast<size_t>((MAX_REFL - 1) / plane_group_setting(zone.plane_group)->nops);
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
    leave_if_asked();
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
  if (exercise->reflections.empty())
    return refusal(where + ": every structure factor of the zone to " + limit + " is 0, so it has no signs to find");
  return "";
}

std::string make_observed_exercise(const Crystal &crystal, const ExerciseRequest &request, Exercise *exercise) {
  std::string refused = exercise_zone(crystal, request, &exercise->zone);
  if (!refused.empty()) return refused;
  ZoneProjection &zone = exercise->zone;
  const std::string &name = request.observed;
  if (!converted_name(name.c_str()))
    return refusal(name + " is none of the data files the program reads (MTZ .mtz, SHELX .hkl or .fcf, CIF .cif)");

  // The import writes the zone into a private folder; its rows are the observed reflections.
  const char *tmp = std::getenv("TMPDIR");
  scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavelin-exercise.XXXXXX";
  if (!mkdtemp(&scratch[0])) {
    scratch.clear();
    return refusal("Can not make a scratch folder for the conversion of " + name + ": " + error_text(errno));
  }
  set_leave(remove_scratch);
  const std::string target = scratch + "/observed.in";
  asked_zone = request.zone;
  ResolutionRange limits;
  if (request.limit_given) limits.high = static_cast<float>(request.d_min);
  std::printf("\nThe observed data %s:\n", name.c_str());
  std::string problem;
  if (is_mtz_name(name.c_str())) {
    problem = convert_mtz(name, target, answer_zone, LIBRARY_SILENCE, limits);
  } else {
    ZoneData data;
    problem = (is_cif_data(name.c_str()) ? read_mmcif : read_shelx)(name, &data);
    // The data must project as the structure does: the same plane group, axes and origin.
    if (problem.empty()) {
      const ZoneProjection theirs = project_zone(data.ops, data.cell, zone.zone);
      if (theirs.plane_group != zone.plane_group || std::memcmp(theirs.edge, zone.edge, sizeof zone.edge) != 0 ||
          std::memcmp(theirs.origin, zone.origin, sizeof zone.origin) != 0)
        problem = refusal(name + " is in space group " + data.group_name + ", whose zone " + zone_name(zone.zone) +
                          " does not project as that of the structure in " + crystal.group->xhm());
    }
    if (problem.empty()) problem = write_zone_file(data, target, answer_zone, limits.low, limits.high);
  }
  std::string text, why;
  if (problem.empty() && !read_regular_file(target.c_str(), 64u << 20, &text, &why))
    problem = refusal("Can not read the converted data of " + name + ": " + why);
  remove_scratch();
  set_leave(nullptr);
  if (!problem.empty()) return problem;

  // The converted file: its cell and plane group, then h' k' |F| sigma(F) per line.
  std::istringstream in(text);
  std::string word;
  int plane_group = 0;
  in >> word >> zone.a >> zone.b >> zone.gamma >> word >> plane_group;
  if (plane_group != zone.plane_group)
    return refusal(name + ": its zone " + zone_name(zone.zone) + " projects onto plane group " +
                   plane_group_name(plane_group) + ", the structure's onto " + plane_group_name(zone.plane_group));
  const std::string where = request.structure + ", zone " + zone_name(zone.zone);
  exercise->f000 = projected_factor(crystal, zone, gemmi::Op::Miller{{0, 0, 0}}).real();
  exercise->reflections.clear();
  std::map<std::array<int, 2>, int> observed;  // by the unique index
  double d_min = 1.0e10, sum_fo = 0, sum_fc = 0;
  std::array<int, 2> index;
  double f_obs, sigma;
  while (in >> index[0] >> index[1] >> f_obs >> sigma) {
    leave_if_asked();
    gemmi::Op::Miller hkl{{0, 0, 0}};
    double f = 0;
    if (crystal_index(zone, index, &hkl)) {
      d_min = std::min(d_min, crystal.structure.cell.calculate_d(hkl));
      f = projected_factor(crystal, zone, hkl).real();
      if (!std::isfinite(f)) return refusal(where + ": the structure factor of " + std::to_string(hkl[0]) + " " +
                                            std::to_string(hkl[1]) + " " + std::to_string(hkl[2]) + " is not a number");
      if (std::fabs(f) < LEAST_F) f = 0;
    }
    if (f == 0) {
      ++exercise->only_observed;
    } else {
      sum_fo += f_obs;
      sum_fc += std::fabs(f);
    }
    observed[unique_index(zone.plane_group, index[0], index[1])] = 1;
    exercise->reflections.push_back(ExerciseReflection{index, hkl, f, f_obs, sigma});
  }
  if (exercise->reflections.empty())
    return refusal(name + " holds no reflection of zone " + zone_name(zone.zone) + " within the limits");
  if (!(sum_fc > 0)) return refusal(where + ": the structure gives no observed reflection a sign (every |F| is 0)");
  exercise->scale = sum_fo / sum_fc;
  double residual = 0;
  for (const ExerciseReflection &r : exercise->reflections)
    if (r.F != 0) residual += std::fabs(r.F_obs - exercise->scale * std::fabs(r.F));
  exercise->r_factor = sum_fo > 0 ? residual / sum_fo : 0;

  // The reflections the structure has within the data's range that the data lack.
  exercise->d_min = request.limit_given ? request.d_min : d_min;
  std::map<std::array<int, 2>, gemmi::Op::Miller> unique;
  refused = zone_reflections(crystal, zone, exercise->d_min * (1 - 1e-9), where, &unique);
  if (!refused.empty()) return refused;
  for (const auto &[u, hkl] : unique) {
    leave_if_asked();
    if (!observed.count(u) && std::fabs(projected_factor(crystal, zone, hkl).real()) >= LEAST_F) ++exercise->only_calculated;
  }
  return "";
}

std::string exercise_name(const ExerciseRequest &request, const char *ending) {
  return base_name(request.structure) + "_" + zone_name(request.zone) + ending;
}

std::string write_exercise(const Crystal &crystal, const ExerciseRequest &request, const Exercise &exercise) {
  const ZoneProjection &zone = exercise.zone;
  const std::string in_name = exercise_name(request, ".in"), signs_name = exercise_name(request, ".signs");
  std::string in_text, signs_text;
  char line[400];
  std::snprintf(line, sizeof line, "CELL %f %f %f\nSYMMETRY %d\n", zone.a, zone.b, zone.gamma, zone.plane_group);
  in_text = line;
  for (const ExerciseReflection &r : exercise.reflections) {
    std::snprintf(line, sizeof line, " % 3d % 3d % 12.3f % 10.3f\n", r.index[0], r.index[1], r.F_obs, r.sigma);
    in_text += line;
  }
  // What the program would refuse is refused here, before anything is written.
  fill_group_table();
  const ReflectionFileResult read = parse_reflection_file(in_text.data(), in_text.size());
  if (!read.ok) {
    std::string why = read.message;
    const size_t aborting = why.rfind(" Aborting.");
    if (aborting != std::string::npos) why.erase(aborting);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return refusal(in_name + (read.line > 0 ? ", line " + std::to_string(read.line) : "") +
                   " would be refused by tavelin: " + why);
  }

  std::snprintf(line, sizeof line,
                "# true signs for %s: zone %s of %s in %s, plane group %d (%s), cell %.3f %.3f %.3f, d_min %.2f\n",
                in_name.c_str(), zone_name(zone.zone), request.structure.c_str(), crystal.group->xhm().c_str(),
                zone.plane_group, plane_group_name(zone.plane_group), zone.a, zone.b, zone.gamma, exercise.d_min);
  signs_text = line;
  std::snprintf(line, sizeof line, "# h'=%s, k'=%s, origin at %s\n", zone.index_text(0).c_str(),
                zone.index_text(1).c_str(), zone.origin_text().c_str());
  signs_text += line;
  if (request.observed.empty()) {
    std::snprintf(line, sizeof line, "# sigma(F) = sqrt((%g |F|)^2 + (%g F000)^2)", RELATIVE_ERROR, ERROR_FLOOR);
    signs_text += line;
    if (request.noise) {
      std::snprintf(line, sizeof line, "; |F| drawn with it, seed %lu", request.seed);
      signs_text += line;
    }
  } else {
    std::snprintf(line, sizeof line, "# |F| observed, from %.300s; R = %.4f with k = %.5g", request.observed.c_str(),
                  exercise.r_factor, exercise.scale);
    signs_text += line;
  }
  std::snprintf(line, sizeof line, "\n# F000 %.2f\n", exercise.f000);
  signs_text += line;
  // The sites of the asymmetric unit in the projection's cell: label, element, x', y', occupancy.
  for (const gemmi::SmallStructure::Site &site : crystal.structure.sites) {
    const std::array<double, 2> u = zone.position({site.fract.x, site.fract.y, site.fract.z});
    std::snprintf(line, sizeof line, "# atom %.100s %s %.4f %.4f %.3g\n", site.label.c_str(), site.element.name(),
                  u[0] - std::floor(u[0]), u[1] - std::floor(u[1]), site.occ);
    signs_text += line;
  }
  for (const ExerciseReflection &r : exercise.reflections) {
    if (r.F == 0) continue;  // the structure gives it no sign
    std::snprintf(line, sizeof line, "%d %d %d\n", r.index[0], r.index[1], r.F < 0 ? -1 : 1);
    signs_text += line;
  }
  leave_if_asked();
  const std::string names[2] = {in_name, signs_name}, texts[2] = {in_text, signs_text};
  std::string failed, why;
  if (!write_pair_atomically(names, texts, &failed, &why)) return refusal(CANNOT_CREATE_FILE + failed + "\": " + why);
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
  problem = request.observed.empty() ? make_exercise(crystal, request, &exercise)
                                     : make_observed_exercise(crystal, request, &exercise);
  if (!problem.empty()) return problem;
  problem = write_exercise(crystal, request, exercise);
  if (!problem.empty()) return problem;
  const ZoneProjection &zone = exercise.zone;
  std::printf("%s: %zu %sreflections of zone %s to %.2f A, plane group %s, F(000) %.2f.\n",
              exercise_name(request, ".in").c_str(), exercise.reflections.size(),
              request.observed.empty() ? "" : "observed ", zone_name(zone.zone), exercise.d_min,
              plane_group_name(zone.plane_group), exercise.f000);
  if (exercise.zeros > 0)
    std::printf("%d reflection%s whose |F| rounds to 0.000 left out.\n", exercise.zeros, exercise.zeros == 1 ? "" : "s");
  if (!request.observed.empty()) {
    const size_t common = exercise.reflections.size() - static_cast<size_t>(exercise.only_observed);
    std::printf("R = sum||Fo| - k|Fc|| / sum|Fo| = %.4f over %zu reflections, k = %.5g.\n", exercise.r_factor, common,
                exercise.scale);
    std::printf("%d observed reflection%s without a calculated |F| (no sign), %d calculated to %.2f A not observed.\n",
                exercise.only_observed, exercise.only_observed == 1 ? "" : "s", exercise.only_calculated, exercise.d_min);
  }
  std::printf("%s: the true signs.\n", exercise_name(request, ".signs").c_str());
  return "";
}
