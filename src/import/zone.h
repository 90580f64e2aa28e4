// The projection of a space group along one axis: whether the zone is centric, the plane group in this
// program's setting, the projected cell, and how 3-D indices and positions map onto the projection.
#pragma once
#include <array>               // for std::array
#include <gemmi/symmetry.hpp>  // for gemmi::GroupOps, gemmi::Op
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <string>              // for std::string
#include "core/planegroups.h"   // for PlaneGroupSetting, plane_group_setting, plane_group_name

// The three zones, numbered as the zone question offers them (0kl: the reflections with h = 0).
enum class Zone { HK0 = 1, ZERO_KL = 2, H0L = 3 };

// A zone of a space group projected along the axis whose index is 0 in it. The plane of projection has
// the fractional coordinates u = (x_first, x_second) of the 3-D cell; the projection's own cell has
// the edges edge[0], edge[1] in u, and its origin lies at `origin` in u.
struct ZoneProjection {
  Zone zone = Zone::HK0;
  int zero = 2;              // which of h, k, l is 0 in the zone (0, 1, 2)
  int first = 0, second = 1; // the other two, in order
  bool centric = false;      // every reflection of the zone is real about the origin below (one of the ten groups)
  int plane_group = 0;       // International Tables number of the projection's plane group; 0: not identified
  double a = 0, b = 0, gamma = 0;  // the projected cell in this setting: Angstrom, degrees
  int edge[2][2] = {};       // edge[i] in u, in 1/24 of the 3-D axes
  int origin[2] = {};        // in u, in 1/48 of the 3-D axes

  // The 2-D indices (h', k') of a reflection of the zone: h'_i = (h_first, h_second) . edge[i]. False
  // when they are not whole numbers: the reflection is not on the projection's lattice (it is absent).
  bool index(const gemmi::Op::Miller &hkl, int out[2]) const;
  // The projection's fractional coordinates of the 3-D fractional position x.
  std::array<double, 2> position(const std::array<double, 3> &x) const;
  // F(h', k') of the projected structure is F(h, k, l) exp(2 pi i phase_shift(hkl)): the shift of origin.
  double phase_shift(const gemmi::Op::Miller &hkl) const;
  // h' and k' as expressions in the 3-D indices, e.g. "l/2" or "(h+l)/2".
  std::string index_text(int i) const;
  // The origin as a 3-D position with the projection axis free, e.g. "0,y,1/4".
  std::string origin_text() const;
  // The line that offers the zone: "Centric zone 3 (h0l). Projection along [010], ..." or, for a zone
  // that is not centric, "Zone 1 (hk0) is not centric: ...". Ends with a line feed.
  std::string description() const;
};

// "hk0", "0kl" or "h0l": the one place of the zones' names.
const char *zone_name(Zone zone);
// The zone a name gives in any case ("H0L" too): false for a name that is none of them.
bool zone_of_name(const char *name, Zone *zone);

// A projection of the zone with only its axes set (zone, zero, first, second): where every projection of
// it starts.
ZoneProjection zone_axes(Zone zone);

// Projects the group with the given operators and cell along the zone's axis. The cell must be sound
// (positive lengths, a positive volume).
ZoneProjection project_zone(const gemmi::GroupOps &ops, const gemmi::UnitCell &cell, Zone zone);
// The three zones hk0, 0kl and h0l, in that order (the numbers of the zone question less 1).
std::array<ZoneProjection, 3> project_zones(const gemmi::GroupOps &ops, const gemmi::UnitCell &cell);

// The one of the 2-D reflection (h, k), its equivalents in plane group number plane_group (1..17) and
// their Friedel mates that stands for them all: the greatest, taken in order of h, then k.
std::array<int, 2> unique_index(int plane_group, int h, int k);
