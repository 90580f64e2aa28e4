// The projection of a space group along one axis, put into this program's plane-group settings.
//
// The operators that map the projection axis onto itself act on the plane of projection as 2-D
// operators; those among them without rotation, with the projected centring vectors and the unit
// translations, make the projection's lattice. The plane group is found by trying this program's
// settings of the 17 plane groups in turn: for each, every cell spanned by small integer combinations
// of a reduced basis of that lattice, with origins on the 2-fold axes (on a grid of 1/24 for the groups
// without one), is tested for whether the projected operators are exactly the setting's operators; of
// the cells that pass, the shortest is taken, then the one whose edges follow the 3-D axes in order.
// Everything but the cell metric is exact integer arithmetic: the space-group operators' translations
// are whole multiples of 1/24, so origins are multiples of 1/48.
#include "import/zone.h"
#include <algorithm>  // for std::min, std::max, std::swap, std::find_if, std::any_of
#include <cmath>      // for sqrt, acos, round, llround
#include <cstdio>     // for snprintf
#include <cstdlib>    // for abs
#include <numeric>    // for std::gcd
#include <set>        // for std::set
#include <strings.h>  // for strcasecmp
#include <utility>    // for std::pair
#include <vector>     // for std::vector

namespace {

constexpr int DEN = gemmi::Op::DEN;  // translations in 1/24
constexpr double PI = 3.14159265358979323846;

using Mat = std::array<std::array<int, 2>, 2>;
using Vec = std::array<int, 2>;

// A 2-D operator of the plane of projection: u -> r u + t, t in 1/24 in [0, 24).
struct PlaneOp {
  Mat r;
  Vec t;
};

int wrap(int v, int m) {
  const int r = v % m;
  return r < 0 ? r + m : r;
}

bool is_identity(const Mat &r) { return r[0][0] == 1 && r[0][1] == 0 && r[1][0] == 0 && r[1][1] == 1; }
bool is_inversion(const Mat &r) { return r[0][0] == -1 && r[0][1] == 0 && r[1][0] == 0 && r[1][1] == -1; }

Mat multiply(const Mat &a, const Mat &b) {
  Mat c{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
  return c;
}

int determinant(const Mat &m) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }
Mat adjugate(const Mat &m) { return Mat{{{m[1][1], -m[0][1]}, {-m[1][0], m[0][0]}}}; }

// The operators of the group that keep the zone, as operators of the plane (x_first, x_second).
std::vector<PlaneOp> plane_ops(const gemmi::GroupOps &ops, const ZoneProjection &p) {
  std::vector<PlaneOp> out;
  const int axes[2] = {p.first, p.second};
  for (const gemmi::Op &op : ops) {
    // The zone is kept when the operator maps the projection axis onto itself.
    if (op.rot[p.first][p.zero] != 0 || op.rot[p.second][p.zero] != 0) continue;
    PlaneOp plane{};
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) plane.r[i][j] = op.rot[axes[i]][axes[j]] / DEN;
      plane.t[i] = wrap(op.tran[axes[i]], DEN);
    }
    out.push_back(plane);
  }
  return out;
}

// The translations of the projection's lattice within one cell of u, in 1/24: those of the operators
// without rotation, closed under addition.
std::vector<Vec> lattice_translations(const std::vector<PlaneOp> &ops) {
  std::set<Vec> seen{{0, 0}};
  std::vector<Vec> generators;
  for (const PlaneOp &op : ops)
    if (is_identity(op.r)) generators.push_back(op.t);
  std::vector<Vec> todo{{0, 0}};
  while (!todo.empty()) {
    const Vec v = todo.back();
    todo.pop_back();
    for (const Vec &g : generators) {
      const Vec w{wrap(v[0] + g[0], DEN), wrap(v[1] + g[1], DEN)};
      if (seen.insert(w).second) todo.push_back(w);
    }
  }
  return std::vector<Vec>(seen.begin(), seen.end());
}

// The metric of the plane of projection in u: the inverse of the reciprocal metric of the two indices.
struct Metric {
  double g[2][2];
  double dot(const Vec &v, const Vec &w) const {
    return (v[0] * (g[0][0] * w[0] + g[0][1] * w[1]) + v[1] * (g[1][0] * w[0] + g[1][1] * w[1])) / (DEN * DEN);
  }
};

Metric plane_metric(const gemmi::UnitCell &cell, const ZoneProjection &p) {
  // The reciprocal metric tensor, row by row.
  const double gs[3][3] = {{cell.ar * cell.ar, cell.ar * cell.br * cell.cos_gammar, cell.ar * cell.cr * cell.cos_betar},
                           {cell.ar * cell.br * cell.cos_gammar, cell.br * cell.br, cell.br * cell.cr * cell.cos_alphar},
                           {cell.ar * cell.cr * cell.cos_betar, cell.br * cell.cr * cell.cos_alphar, cell.cr * cell.cr}};
  const double r00 = gs[p.first][p.first], r01 = gs[p.first][p.second], r11 = gs[p.second][p.second];
  const double det = r00 * r11 - r01 * r01;
  return Metric{{{r11 / det, -r01 / det}, {-r01 / det, r00 / det}}};
}

// A reduced basis of the lattice (in 1/24), its first edge along x_first as far as may be.
std::pair<Vec, Vec> reduced_basis(const std::vector<Vec> &translations, const Metric &m) {
  // The Hermite normal form first: (d1, y1) and (0, d2).
  int d2 = DEN, d1 = DEN, y1 = 0;
  for (const Vec &t : translations) {
    if (t[0] == 0 && t[1] > 0) d2 = std::min(d2, t[1]);
    if (t[0] > 0 && (t[0] < d1 || (t[0] == d1 && t[1] < y1))) {
      d1 = t[0];
      y1 = t[1];
    }
  }
  Vec b1{d1, d1 == DEN ? 0 : y1}, b2{0, d2};
  // Lagrange's reduction: the two shortest independent vectors.
  for (int step = 0; step < 100; ++step) {
    if (m.dot(b1, b1) > m.dot(b2, b2)) std::swap(b1, b2);
    const int q = static_cast<int>(std::round(m.dot(b1, b2) / m.dot(b1, b1)));
    if (q == 0) break;
    b2 = Vec{b2[0] - q * b1[0], b2[1] - q * b1[1]};
  }
  if (std::abs(b1[0] * b2[1]) < std::abs(b2[0] * b1[1])) std::swap(b1, b2);
  if (b1[0] < 0 || (b1[0] == 0 && b1[1] < 0)) b1 = Vec{-b1[0], -b1[1]};
  if (b2[1] < 0 || (b2[1] == 0 && b2[0] < 0)) b2 = Vec{-b2[0], -b2[1]};
  return {b1, b2};
}

// Integer matrices P (the new edges as columns, in the reduced basis) small enough to reach every
// conventional cell from a reduced basis.
const std::vector<Mat> &basis_changes() {
  static const std::vector<Mat> changes = [] {
    std::vector<Mat> all;
    for (int a = -2; a <= 2; ++a)
      for (int b = -2; b <= 2; ++b)
        for (int c = -2; c <= 2; ++c)
          for (int d = -2; d <= 2; ++d) {
            const Mat p{{{a, b}, {c, d}}};
            const int det = std::abs(determinant(p));
            if (det == 1 || det == 2) all.push_back(p);
          }
    return all;
  }();
  return changes;
}

// The representative of origin o (in 1/48) modulo the lattice: the least, taken in order of coordinates.
Vec canonical_origin(const Vec &o, const std::vector<Vec> &translations) {
  Vec best{2 * DEN, 2 * DEN};
  for (const Vec &t : translations) {
    const Vec c{wrap(o[0] - 2 * t[0], 2 * DEN), wrap(o[1] - 2 * t[1], 2 * DEN)};
    if (c < best) best = c;
  }
  return best;
}

// Origins to try, in 1/48, least first: on the 2-fold axes when there are any, else anywhere on a grid.
std::vector<Vec> origin_candidates(const std::vector<PlaneOp> &ops, const std::vector<Vec> &translations,
                                   const Vec &b1, const Vec &b2) {
  std::set<Vec> found;
  const auto inversion = std::find_if(ops.begin(), ops.end(), [](const PlaneOp &op) { return is_inversion(op.r); });
  if (inversion != ops.end()) {
    // u -> -u + t has its centres at (t + lattice vector) / 2.
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        found.insert(canonical_origin(
            Vec{inversion->t[0] + i * b1[0] + j * b2[0], inversion->t[1] + i * b1[1] + j * b2[1]}, translations));
  } else {
    for (int x = 0; x < 2 * DEN; x += 2)
      for (int y = 0; y < 2 * DEN; y += 2) found.insert(canonical_origin(Vec{x, y}, translations));
  }
  return std::vector<Vec>(found.begin(), found.end());
}

// The rotation of op in the cell with edges bm (columns, 1/24): bm^-1 r bm; false when it is not whole.
bool rotation_in(const Mat &bm, const Mat &r, Mat *out) {
  const int det = determinant(bm);
  const Mat num = multiply(multiply(adjugate(bm), r), bm);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      if (num[i][j] % det != 0) return false;
      (*out)[i][j] = num[i][j] / det;
    }
  return true;
}

// The setting's operator with the rotation r, or nullptr.
const PlaneGroupSetting::Operator *setting_operator(const PlaneGroupSetting &s, const Mat &r) {
  for (int k = 0; k < s.nops; ++k) {
    const PlaneGroupSetting::Operator &so = s.ops[k];
    if (so.r[0][0] == r[0][0] && so.r[0][1] == r[0][1] && so.r[1][0] == r[1][0] && so.r[1][1] == r[1][1]) return &so;
  }
  return nullptr;
}

// Whether every plane operator, in the cell with edges bm, has a rotation of the setting s.
bool rotations_match(const std::vector<PlaneOp> &ops, const Mat &bm, const PlaneGroupSetting &s) {
  for (const PlaneOp &op : ops) {
    Mat r{};
    if (!rotation_in(bm, op.r, &r) || !setting_operator(s, r)) return false;
  }
  return true;
}

// Whether the plane operators, in the cell with edges bm and with the origin o (1/48), are exactly the
// operators of the setting s; their rotations are known to be the setting's.
bool matches(const std::vector<PlaneOp> &ops, const Mat &bm, const Vec &o, const PlaneGroupSetting &s) {
  const int det = determinant(bm);
  const Mat adj = adjugate(bm);
  for (const PlaneOp &op : ops) {
    Mat r{};
    rotation_in(bm, op.r, &r);
    const PlaneGroupSetting::Operator &so = *setting_operator(s, r);
    // In the new coordinates t' = bm^-1 (r o + t - o) = n / (2 det).
    const Vec v{op.r[0][0] * o[0] + op.r[0][1] * o[1] + 2 * op.t[0] - o[0],
                op.r[1][0] * o[0] + op.r[1][1] * o[1] + 2 * op.t[1] - o[1]};
    const Vec n{adj[0][0] * v[0] + adj[0][1] * v[1], adj[1][0] * v[0] + adj[1][1] * v[1]};
    const int d = 2 * det;
    // t' - t_s must be a lattice vector; t_s = so.t / 2 = so.t det / d.
    bool found = false;
    for (int c = 0; c <= (s.centred ? 1 : 0) && !found; ++c)
      found = (n[0] - (so.t[0] + c) * det) % d == 0 && (n[1] - (so.t[1] + c) * det) % d == 0;
    if (!found) return false;
  }
  return true;
}

int distinct_rotations(const std::vector<PlaneOp> &ops) {
  std::set<Mat> rotations;
  for (const PlaneOp &op : ops) rotations.insert(op.r);
  return static_cast<int>(rotations.size());
}

int gcd3(int a, int b, int c) { return std::gcd(std::gcd(std::abs(a), std::abs(b)), std::abs(c)); }

std::string fraction_text(int num, int den) {
  const int g = std::gcd(std::abs(num), den);
  num /= g;
  den /= g;
  return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

}  // namespace

const char *zone_name(Zone zone) {
  switch (zone) {
    case Zone::HK0: return "hk0";
    case Zone::ZERO_KL: return "0kl";
    case Zone::H0L: return "h0l";
  }
  return "?";
}

bool zone_of_name(const char *name, Zone *zone) {
  for (Zone z : {Zone::HK0, Zone::ZERO_KL, Zone::H0L})
    if (strcasecmp(name, zone_name(z)) == 0) {
      *zone = z;
      return true;
    }
  return false;
}

ZoneProjection zone_axes(Zone zone) {
  ZoneProjection p;
  p.zone = zone;
  p.zero = zone == Zone::HK0 ? 2 : zone == Zone::ZERO_KL ? 0 : 1;
  p.first = p.zero == 0 ? 1 : 0;
  p.second = p.zero == 2 ? 1 : 2;
  return p;
}

bool ZoneProjection::index(const gemmi::Op::Miller &hkl, int out[2]) const {
  for (int i = 0; i < 2; ++i) {
    const long s = static_cast<long>(hkl[first]) * edge[i][0] + static_cast<long>(hkl[second]) * edge[i][1];
    if (s % DEN != 0) return false;
    out[i] = static_cast<int>(s / DEN);
  }
  return true;
}

std::array<double, 2> ZoneProjection::position(const std::array<double, 3> &x) const {
  // Solve u - origin = u'_0 edge[0] + u'_1 edge[1].
  const double w0 = x[first] - origin[0] / (2.0 * DEN), w1 = x[second] - origin[1] / (2.0 * DEN);
  const double e00 = edge[0][0] / double(DEN), e01 = edge[0][1] / double(DEN);
  const double e10 = edge[1][0] / double(DEN), e11 = edge[1][1] / double(DEN);
  const double det = e00 * e11 - e10 * e01;
  return {(w0 * e11 - w1 * e10) / det, (w1 * e00 - w0 * e01) / det};
}

double ZoneProjection::phase_shift(const gemmi::Op::Miller &hkl) const {
  return -(static_cast<double>(hkl[first]) * origin[0] + static_cast<double>(hkl[second]) * origin[1]) / (2.0 * DEN);
}

std::string ZoneProjection::index_text(int i) const {
  const char names[3] = {'h', 'k', 'l'};
  const int g = gcd3(edge[i][0], edge[i][1], DEN);
  const int n[2] = {edge[i][0] / g, edge[i][1] / g};
  const int den = DEN / g;
  std::string text;
  for (int j = 0; j < 2; ++j) {
    if (n[j] == 0) continue;
    if (n[j] < 0) text += "-";
    else if (!text.empty()) text += "+";
    if (std::abs(n[j]) != 1) text += std::to_string(std::abs(n[j]));
    text += names[j == 0 ? first : second];
  }
  if (den == 1) return text;
  return (n[0] != 0 && n[1] != 0 ? "(" + text + ")" : text) + "/" + std::to_string(den);
}

std::string ZoneProjection::origin_text() const {
  std::string text;
  for (int axis = 0; axis < 3; ++axis) {
    if (axis > 0) text += ",";
    if (axis == zero) text += "xyz"[axis];
    else text += fraction_text(origin[axis == first ? 0 : 1], 2 * DEN);
  }
  return text;
}

std::string ZoneProjection::description() const {
  static const char *const axis[3] = {"[100]", "[010]", "[001]"};
  const int number = static_cast<int>(zone);
  char text[400];
  if (plane_group == 0)
    std::snprintf(text, sizeof text, "Zone %d (%s): its projection along %s has no plane-group setting here.\n", number,
                  zone_name(zone), axis[zero]);
  else if (!centric)
    std::snprintf(text, sizeof text, "Zone %d (%s) is not centric: its projection along %s has symmetry %s.\n", number,
                  zone_name(zone), axis[zero], plane_group_name(plane_group));
  else
    std::snprintf(text, sizeof text,
                  "Centric zone %d (%s). Projection along %s, symmetry %s, with a'=%.3f, b'=%.3f, gamma'=%.3f, "
                  "h'=%s, k'=%s and origin at %s\n",
                  number, zone_name(zone), axis[zero], plane_group_name(plane_group), a, b, gamma,
                  index_text(0).c_str(), index_text(1).c_str(), origin_text().c_str());
  return text;
}

ZoneProjection project_zone(const gemmi::GroupOps &group, const gemmi::UnitCell &cell, Zone zone) {
  ZoneProjection p = zone_axes(zone);

  const std::vector<PlaneOp> ops = plane_ops(group, p);
  const std::vector<Vec> translations = lattice_translations(ops);
  const Metric metric = plane_metric(cell, p);
  const auto [b1, b2] = reduced_basis(translations, metric);
  const std::vector<Vec> origins = origin_candidates(ops, translations, b1, b2);
  const int rotations = distinct_rotations(ops);

  for (int number = 1; number <= 17; ++number) {
    const PlaneGroupSetting &s = *plane_group_setting(number);
    if (s.nops != rotations) continue;  // each operator of a plane group has its own rotation
    // Of the cells in which the operators are the setting's, the shortest, then the one whose edges
    // follow the 3-D axes in order, then the one with fewest reversed axes.
    bool found = false;
    std::array<long long, 4> best_key{};
    for (const Mat &change : basis_changes()) {
      if (std::abs(determinant(change)) != (s.centred ? 2 : 1)) continue;
      // A centred cell must have (1/2, 1/2) on the lattice.
      if (s.centred && ((change[0][0] + change[0][1]) % 2 != 0 || (change[1][0] + change[1][1]) % 2 != 0)) continue;
      const Mat bm{{{b1[0] * change[0][0] + b2[0] * change[1][0], b1[0] * change[0][1] + b2[0] * change[1][1]},
                    {b1[1] * change[0][0] + b2[1] * change[1][0], b1[1] * change[0][1] + b2[1] * change[1][1]}}};
      const Vec e0{bm[0][0], bm[1][0]}, e1{bm[0][1], bm[1][1]};
      const double a = std::sqrt(metric.dot(e0, e0)), b = std::sqrt(metric.dot(e1, e1));
      // This program takes an oblique cell with gamma of at least 90 degrees.
      if (s.number == 2 && metric.dot(e0, e1) > 1e-9 * a * b) continue;
      const std::array<long long, 4> key{std::llround((a + b) * 1e6), (bm[0][1] != 0) + (bm[1][0] != 0),
                                         (bm[0][0] < 0) + (bm[1][1] < 0) + (bm[0][1] < 0) + (bm[1][0] < 0),
                                         determinant(bm) < 0};
      if ((found && !(key < best_key)) || !rotations_match(ops, bm, s)) continue;
      for (const Vec &o : origins) {
        if (!matches(ops, bm, o, s)) continue;
        found = true;
        best_key = key;
        for (int i = 0; i < 2; ++i) {
          p.edge[i][0] = bm[0][i];
          p.edge[i][1] = bm[1][i];
          p.origin[i] = o[i];
        }
        p.a = a;
        p.b = b;
        p.gamma = std::acos(metric.dot(e0, e1) / (a * b)) * 180.0 / PI;
        break;
      }
    }
    if (found) {
      p.plane_group = s.number;
      // Every reflection of the zone is real about a centre of symmetry of the projection.
      p.centric = std::any_of(ops.begin(), ops.end(), [](const PlaneOp &op) { return is_inversion(op.r); });
      return p;
    }
  }
  return p;
}

std::array<ZoneProjection, 3> project_zones(const gemmi::GroupOps &ops, const gemmi::UnitCell &cell) {
  return {project_zone(ops, cell, Zone::HK0), project_zone(ops, cell, Zone::ZERO_KL), project_zone(ops, cell, Zone::H0L)};
}

std::array<int, 2> unique_index(int plane_group, int h, int k) {
  const PlaneGroupSetting *setting = plane_group_setting(plane_group);
  std::array<int, 2> best{h, k};
  for (int i = 0; setting && i < setting->nops; ++i) {
    const auto &r = setting->ops[i].r;
    // A real-space operator r takes the indices (h, k) to (h, k) r.
    const std::array<int, 2> copy{h * r[0][0] + k * r[1][0], h * r[0][1] + k * r[1][1]};
    best = std::max({best, copy, std::array<int, 2>{-copy[0], -copy[1]}});
  }
  return best;
}
