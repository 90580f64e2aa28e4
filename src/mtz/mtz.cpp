// MTZ import: converts one centric zone of an MTZ file into the ASCII reflection file "from_mtz.in".
//
// The CCP4 library is trusted with nothing. The file's own header is checked first (mtz/mtz_header.h),
// since the library loops for ever on some damaged headers and writes through null pointers on others;
// then every library call runs in a child process (mtz/mtz_library.h). A crash, an exit or a long silence
// of the child becomes a message, and the program's state and files stay untouched. What the library
// reads goes through the conversion every data file shares (import/zone_file.h), which writes the
// converted file whole or not at all; the space groups of the first conversion keep their own table.
#include "mtz/mtz.h"
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_number
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <cmath>               // for sqrt, isfinite, fabs
#include <cstdio>              // for snprintf
#include <cstdlib>             // for getenv, setenv
#include <string>              // for std::string
#include <unistd.h>            // for close
#include "import/zone.h"       // for Zone, ZoneProjection, zone_axes
#include "import/zone_file.h"  // for ZoneData, Observation, write_zone_file, write_zone, impossible_cell, refusal,
                               // say, ask_zone, run_conversion, read_zone_from_stdin
#include "mtz/mtz_header.h"    // for open_mtz, check_mtz_header, damaged, sound_cell, Layout, MAX_SYMOPS,
                               // symmetry_library_path, check_symmetry_library, symmetry_file_damaged
#include "mtz/mtz_library.h"   // for LibraryChild, Opened, Symmetry, Record, receive_records
#include "mtz/mtz_refusals.h"  // for the fixed words of the refusals

namespace {

constexpr int LIBRARY_SILENCE = 20;  // seconds without a word from the library before it counts as hung

// --- The zone table ---
// The space groups of the original conversion, with their zones in the settings and with the texts it
// always had. Their data go through the same conversion as every other group's.

enum Scale { WHOLE, HALF, HEXAGONAL };  // a, a * 0.5, sqrt(3) * a * 0.5
enum CellValue { A = 0, B = 1, C = 2, BETA = 4, RIGHT = -1 };  // RIGHT: the angle is 90 degrees

struct TableZone {
  Zone zone;
  CellValue cell_a; Scale scale_a;  // a' of the projected cell
  CellValue cell_b; Scale scale_b;  // b'
  CellValue angle;                  // gamma'
  int plane_group;
  int edge[2][2];                   // h' and k' from the zone's two indices in order, in halves
  int origin[2];                    // in the plane of those indices, in 1/48
};

struct SpaceGroupZones {
  int numbers[2];            // the space groups sharing these zones
  const char *descriptions;  // printed when the group is found
  int nof_zones;             // 1, or 3 when the user chooses
  TableZone zones[3];
};

#define SAME {{2, 0}, {0, 2}}
const SpaceGroupZones ZONE_TABLE[] = {
    {{3, 4},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a, b'=c and origin at 0,y,0\n",
     1,
     {{Zone::H0L, A, WHOLE, C, WHOLE, BETA, 2, SAME, {0, 0}}}},
    {{5, 5},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a/2, b'=c and origin at 0,y,0\n",
     1,
     {{Zone::H0L, A, HALF, C, WHOLE, BETA, 2, {{1, 0}, {0, 2}}, {0, 0}}}},
    {{16, 16},
     "Centric zone 1 (hk0). Projection along [001], symmetry pmm, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmm, with a'=b, b'=c and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmm, with a'=a, b'=c and origin at 0,y,0\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 6, SAME, {0, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 6, SAME, {0, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 6, SAME, {0, 0}}}},
    {{20, 20},
     "Centric zone 1 (hk0). Projection along [001], symmetry cmm, with a'=a, b'=b   and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=c, b'=b/2 and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=c, b'=a/2 and origin at 0,y,1/4\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 9, SAME, {0, 0}},
      {Zone::ZERO_KL, C, WHOLE, B, HALF, RIGHT, 7, {{0, 2}, {1, 0}}, {0, 0}},
      {Zone::H0L, C, WHOLE, A, HALF, RIGHT, 7, {{0, 2}, {1, 0}}, {0, 12}}}},
    {{19, 19},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 1/4,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pgg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pgg, with a'=a, b'=c and origin at 0,y,1/4\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 8, SAME, {12, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 8, SAME, {12, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 8, SAME, {0, 12}}}},
    {{18, 18},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=a, b'=c and origin at 1/4,y,0\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 8, SAME, {0, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 7, SAME, {12, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 7, SAME, {12, 0}}}},
    // The projection along b of the hexagonal cell: a' is a's part across b, 0.5*(2a+b), and the 2-fold
    // axis -x,-x+y,-z+2/3 crosses the plane at 0,y,1/3.
    {{154, 154},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=0.5*(2a+b), b'=c and origin at 0,y,1/3\n"
     "NOTE : The other two centric zones [(0kl) & (h-hl)] are identical with the [010].\n",
     1,
     {{Zone::H0L, A, HEXAGONAL, C, WHOLE, RIGHT, 2, SAME, {0, 16}}}},
};
#undef SAME

double projected_length(const double cell[6], CellValue which, Scale scale) {
  const double v = cell[which];
  if (scale == HALF) return v * 0.5;
  if (scale == HEXAGONAL) return std::sqrt(3.0) * v * 0.5;
  return v;
}

// The zone of a table row in the terms of every other conversion. A monoclinic cell given with beta below
// 90 is the obtuse cell with a reversed: beta becomes 180 - beta and h' changes sign (with k, which is 0 in
// the zone, so the hand is kept).
ZoneProjection table_projection(const TableZone &t, const double cell[6]) {
  ZoneProjection p = zone_axes(t.zone);
  p.centric = true;
  p.plane_group = t.plane_group;
  p.a = projected_length(cell, t.cell_a, t.scale_a);
  p.b = projected_length(cell, t.cell_b, t.scale_b);
  p.gamma = t.angle == RIGHT ? 90.0 : cell[t.angle];
  const int sign = p.gamma < 90.0 ? -1 : 1;
  if (sign < 0) p.gamma = 180.0 - p.gamma;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) p.edge[i][j] = (i == 0 ? sign : 1) * t.edge[i][j] * gemmi::Op::DEN / 2;
    p.origin[i] = t.origin[i];
  }
  return p;
}

// Nearest integer, halves away from zero; false for a value that is no index at all
// (a missing value, or one far outside any reflection list).
bool to_index(double v, int *index) {
  if (!std::isfinite(v) || v > 1.0e6 || v < -1.0e6) return false;
  *index = v < 0 ? static_cast<int>(v - 0.5) : static_cast<int>(v + 0.5);
  return true;
}

// Every record as an observation of data, but for those whose value or sigma is missing.
std::string receive_observations(LibraryChild &library, const Layout &layout, const std::string &name,
                                 ZoneData *data) {
  return receive_records(library, layout, name, [&](const Record &r) {
    int index[3];
    if (r.f_missing || r.sigma_missing || !to_index(r.index[0], &index[0]) || !to_index(r.index[1], &index[1]) ||
        !to_index(r.index[2], &index[2]) || !(std::fabs(r.f) <= MAX_VALUE && r.sigma <= MAX_VALUE))
      return;
    if (r.sigma < 0.0f) ++data->negative_sigmas;
    else data->observations.push_back(Observation{index[0], index[1], index[2], r.f, r.sigma});
  });
}

}  // namespace

std::string convert_mtz(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                        int seconds, const ResolutionRange &limits) {
  int fd;
  const std::string refused = open_mtz(name, &fd);
  if (!refused.empty()) return refused;
  close(fd);

  const char *clibd = std::getenv("CLIBD");
  if (!clibd) return refusal(CLIBD_MISSING);
  setenv("SYMOP", (std::string(clibd) + "/symop.lib").c_str(), 1);

  Layout layout;
  std::string problem = check_mtz_header(name, &layout);
  if (!problem.empty()) return problem;

  LibraryChild library(name, seconds);
  if (!library.start(layout)) return refusal(CANNOT_START_LIBRARY + name);
  Opened opened;
  if (!library.receive(&opened, sizeof opened)) return library.failure();
  if (opened.ifail == -1) return refusal(2, LROPEN_FAILED, 2);
  const double cell[6] = {opened.cell[0], opened.cell[1], opened.cell[2], opened.cell[3], opened.cell[4], opened.cell[5]};
  if (!sound_cell(cell)) return damaged(name, "its cell is zero or impossible");
  const std::string bad_cell = impossible_cell(name, cell);
  if (!bad_cell.empty()) return bad_cell;
  if (opened.spacegroup == 0) return refusal(2, NO_SPACE_GROUP, 1);
  const std::string symmetry_path = symmetry_library_path(clibd);
  problem = check_symmetry_library(symmetry_path, opened.spacegroup);
  if (!problem.empty()) return problem;
  Symmetry symmetry;
  if (!library.receive(&symmetry, sizeof symmetry) || symmetry.nsym < 1 || symmetry.nsym > MAX_SYMOPS)
    return symmetry_file_damaged(symmetry_path);

  // gemmi's symmetry of the group decides which observations are copies of which.
  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_number(opened.spacegroup);
  if (!sg)
    return refusal(
        5, UNSUPPORTED_SPACE_GROUP + std::string("\nSorry, but you'll have to prepare a Tavelin-friendly ASCII file."),
        3);
  ZoneData data;
  data.cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  data.ops = sg->operations();
  data.group_name = sg->xhm();
  data.intensities = layout.intensities;
  if (layout.intensities) say("No amplitude column: the intensities " + layout.labels + " are used.\n");

  const SpaceGroupZones *group = nullptr;
  for (const SpaceGroupZones &g : ZONE_TABLE)
    if (g.numbers[0] == opened.spacegroup || g.numbers[1] == opened.spacegroup) group = &g;
  if (!group) {
    problem = receive_observations(library, layout, name, &data);
    return problem.empty() ? write_zone_file(data, target, read_zone, limits.low, limits.high) : problem;
  }

  // A group of the table: its own texts and zones.
  say(group->descriptions);
  int choice = 1;
  if (group->nof_zones == 3) {
    const std::string unrecognised = ask_zone(read_zone, &choice);
    if (!unrecognised.empty()) return unrecognised;
  }
  const ZoneProjection zone = table_projection(group->zones[choice - 1], cell);
  if (zone.edge[0][0] < 0 || zone.edge[0][1] < 0) {
    char note[200];
    std::snprintf(note, sizeof note, "The cell angle beta = %.3f is below 90: taking the equivalent cell with beta = "
                  "%.3f and h reversed.\n", 180.0 - zone.gamma, zone.gamma);
    say(note);
  }
  problem = receive_observations(library, layout, name, &data);
  return problem.empty() ? write_zone(data, zone, target, limits.low, limits.high) : problem;
}

void do_mtz(const char *name, const ResolutionRange &limits) {
  run_conversion("MTZ",
                 [&] { return convert_mtz(name, "from_mtz.in", read_zone_from_stdin, LIBRARY_SILENCE, limits); });
}
