// Extending a few chosen signs to the strong reflections by Sigma-2, refining them on the E-map and
// scoring that map.
//
// Design: whatever does not depend on the combination is made once per run (build_working_set): the
// members, their Sigma-2 pairs, the weak reflections' terms, and each member's term of the E-map on
// the points of one symmetric unit of the cell, already multiplied by |E| and by the root of the number
// of cell points the point stands for (so sums of squares over the unit are sums over the cell). A
// combination then costs the Sigma-2 cycles over the pair lists, one sum of the terms into rho, and,
// for each free member of a refinement pass, one run over the points adding up min(rho - 2 s B, 0)^2
// and one over the member's few weak terms: the flip would change rho by -2 s B and each P_g by
// -2 s w s_other, so the trial writes nothing, and rho and P are updated in place only for a flip that
// is kept. The points are padded to a multiple of eight and run through eight at a time in vector
// registers (AVX2 where the processor has it); everything is float32. Combinations are independent:
// two threads take every other one, each with its own scratch.
#include "fourier/extend/extend.h"
#include <algorithm>          // for std::sort, std::lower_bound, std::max, std::min, std::remove_if
#include <utility>            // for std::make_pair
#include <cmath>              // for tanh, log, sqrt, cos, fabs
#include <cstdlib>            // for abs
#include <cstring>            // for memcpy
#include <atomic>             // for std::atomic, the count done and the stop shared by the threads
#include <thread>             // for std::thread, the second thread of a run
#include "core/geometry.h"    // for pi
#include "core/leave.h"       // for leave_asked, leave_if_asked
#include "core/planegroups.h"  // for origin_shifts, shift_changes_sign, plane_group_setting
#include "core/sanitizers.h"  // for TAVELIN_TSAN
#include "core/state.h"       // for refl, nof_refl_unique, plane_group, E_norm
#include "fourier/figures.h"  // for orbit_points, copy_factor, OrbitPoint, MAX_ORBIT

namespace {
constexpr int LANES = 8;  // points summed side by side

int index_h(int u) { return static_cast<int>(refl[u].h); }
int index_k(int u) { return static_cast<int>(refl[u].k); }

// Largest |h| or |k| over the copies and mates of reflection u.
int largest_index(int u) {
  OrbitPoint orbit[MAX_ORBIT];
  const int count = orbit_points(u, orbit);
  int largest = 0;
  for (int j = 0; j < count; ++j) largest = std::max({largest, std::abs(orbit[j].h), std::abs(orbit[j].k)});
  return largest;
}

// The members: the chosen reflections in the order of their places, the reflections signed outside
// the run, then the unsigned ones with |E| >= the smallest e_min, strongest first, as many as the
// largest set takes.
void choose_members(const int *places, int nof_places, WorkingSet *ws) {
  const int n = nof_refl_unique;
  std::vector<int> place_of(n, -1);
  for (int i = 0; i < nof_places; ++i) place_of[places[i] % n] = i;  // a later place stands
  std::vector<int> fixed, strong;
  for (int i = 0; i < nof_places; ++i) {
    const int u = places[i] % n;
    if (std::find(fixed.begin(), fixed.end(), u) == fixed.end()) fixed.push_back(u);
  }
  const auto stronger = [](int a, int b) { return E_norm[a] > E_norm[b] || (E_norm[a] == E_norm[b] && a < b); };
  const size_t chosen = fixed.size();
  for (int u = 0; u < n; ++u) {
    if (place_of[u] >= 0) continue;
    if (refl[u].phased == 1.0f) {
      fixed.push_back(u);
    } else if (E_norm[u] >= EXTEND_E_MIN[0] && largest_index(u) < EXTEND_MAX_GRID / 2) {
      strong.push_back(u);  // one that the largest grid can hold without aliasing
    }
  }
  std::sort(fixed.begin() + static_cast<long>(chosen), fixed.end(), stronger);
  std::sort(strong.begin(), strong.end(), stronger);
  const size_t room = EXTEND_MAX_SET > static_cast<int>(fixed.size()) ? EXTEND_MAX_SET - fixed.size() : 0;
  if (strong.size() > room) strong.resize(room);

  ws->size = static_cast<int>(fixed.size() + strong.size());
  ws->u = fixed;
  ws->u.insert(ws->u.end(), strong.begin(), strong.end());
  ws->e.resize(ws->size);
  ws->place.assign(ws->size, -1);
  ws->sign.assign(ws->size, 0);
  ws->held.assign(ws->size, 0);
  for (int i = 0; i < ws->size; ++i) {
    const int u = ws->u[i];
    ws->e[i] = E_norm[u];
    if (place_of[u] >= 0) {
      ws->place[i] = place_of[u];
      ws->sign[i] = static_cast<signed char>(copy_factor(places[place_of[u]]));
    } else if (i < static_cast<int>(fixed.size())) {
      ws->sign[i] = refl[u].F < 0 ? -1 : 1;
    }
  }
  for (int level = 0; level < EXTEND_LEVELS; ++level) {
    int size = static_cast<int>(fixed.size());
    for (int u : strong) size += E_norm[u] >= EXTEND_E_MIN[level];
    ws->level_size[level] = size;
  }
}

// Origin: while an origin shift leaves every fixed sign as it is, the first free member that it
// changes is held at (+), and the shifts that change that member no longer count.
void hold_origin(WorkingSet *ws) {
  int shifts[4][2];
  const int origins = origin_shifts(plane_group, shifts);
  bool open[4] = {};
  for (int t = 1; t < origins; ++t) {  // past the zero shift
    open[t] = true;
    for (int i = 0; i < ws->size && open[t]; ++i)
      if (ws->sign[i] != 0 && shift_changes_sign(shifts[t], index_h(ws->u[i]), index_k(ws->u[i]))) open[t] = false;
  }
  for (int i = 0; i < ws->size; ++i) {
    if (ws->sign[i] != 0) continue;
    bool changed = false;
    for (int t = 1; t < origins; ++t)
      if (open[t] && shift_changes_sign(shifts[t], index_h(ws->u[i]), index_k(ws->u[i]))) {
        changed = true;
        open[t] = false;
      }
    if (changed) {
      ws->sign[i] = 1;
      ws->held[i] = 1;
    }
  }
}

// One number per lattice point (indices are at most 100000 in size).
long long point_key(int h, int k) { return static_cast<long long>(h) * 4000003LL + k; }

// A point of the lattice of the largest set: a copy or mate of a member, with its sign factor.
struct LatticePoint {
  long long key;
  int h, k, member, f;
};

// Every copy and mate of every member, sorted by key.
std::vector<LatticePoint> member_lattice(const WorkingSet &ws) {
  std::vector<LatticePoint> lattice;
  OrbitPoint orbit[MAX_ORBIT];
  for (int i = 0; i < ws.size; ++i) {
    const int count = orbit_points(ws.u[i], orbit);
    for (int j = 0; j < count; ++j) lattice.push_back({point_key(orbit[j].h, orbit[j].k), orbit[j].h, orbit[j].k, i, orbit[j].f});
  }
  std::sort(lattice.begin(), lattice.end(), [](const LatticePoint &a, const LatticePoint &b) { return a.key < b.key; });
  return lattice;
}

// Two members a <= b and the weight of their pair.
struct MemberPair {
  int a, b;
  float w;
};

// The pairs of lattice points (q, (h, k) - q) as pairs of members, sorted by b and then a. Pairs of the
// same two members (the two orders, other copies) share s_a s_b: one pair, the weights added; a sum of
// zero (as the pairs of a systematic absence give) is no pair at all.
void pairs_adding_up_to(const std::vector<LatticePoint> &lattice, const WorkingSet &ws, int h, int k,
                        std::vector<MemberPair> *pairs) {
  pairs->clear();
  for (const LatticePoint &q : lattice) {
    const long long want = point_key(h - q.h, k - q.k);
    const auto r = std::lower_bound(lattice.begin(), lattice.end(), want,
                                    [](const LatticePoint &p, long long key) { return p.key < key; });
    if (r == lattice.end() || r->key != want) continue;
    const int a = std::min(q.member, r->member), b = std::max(q.member, r->member);
    pairs->push_back({a, b, static_cast<float>(q.f * r->f) * ws.e[a] * ws.e[b]});
  }
  std::sort(pairs->begin(), pairs->end(), [](const MemberPair &x, const MemberPair &y) { return x.b < y.b || (x.b == y.b && x.a < y.a); });
  size_t kept = 0;
  for (size_t j = 0; j < pairs->size(); ++j) {
    MemberPair &p = (*pairs)[j];
    if (kept > 0 && (*pairs)[kept - 1].a == p.a && (*pairs)[kept - 1].b == p.b) {
      (*pairs)[kept - 1].w += p.w;
    } else {
      (*pairs)[kept++] = p;
    }
  }
  pairs->resize(kept);
  pairs->erase(std::remove_if(pairs->begin(), pairs->end(), [](const MemberPair &x) { return x.w == 0; }), pairs->end());
}

// The Sigma-2 pairs of each free member, those of each smaller set a prefix.
void collect_pairs(WorkingSet *ws) {
  const std::vector<LatticePoint> lattice = member_lattice(*ws);
  std::vector<MemberPair> pairs;
  ws->pair_start.assign(ws->size + 1, 0);
  for (int level = 0; level < EXTEND_LEVELS; ++level) ws->pair_end[level].assign(ws->size, 0);
  ws->pair_a.clear();
  ws->pair_b.clear();
  ws->pair_w.clear();
  for (int i = 0; i < ws->size; ++i) {
    const int first = static_cast<int>(ws->pair_a.size());
    ws->pair_start[i] = first;
    pairs.clear();
    if (ws->sign[i] == 0) pairs_adding_up_to(lattice, *ws, index_h(ws->u[i]), index_k(ws->u[i]), &pairs);
    for (const MemberPair &p : pairs) {
      ws->pair_a.push_back(p.a);
      ws->pair_b.push_back(p.b);
      ws->pair_w.push_back(p.w);
    }
    for (int level = 0; level < EXTEND_LEVELS; ++level) {
      int end = first;
      while (end < first + static_cast<int>(pairs.size()) && ws->pair_b[end] < ws->level_size[level]) ++end;
      ws->pair_end[level][i] = end;
    }
  }
  ws->pair_start[ws->size] = static_cast<int>(ws->pair_a.size());
}

// The weak reflections (not members, |E| below WEAK_E) that pairs of members add up to: their terms,
// their spreads at each level, and each member's terms with another member.
void collect_weak(WorkingSet *ws) {
  const std::vector<LatticePoint> lattice = member_lattice(*ws);
  std::vector<char> member(nof_refl_unique, 0);
  for (int u : ws->u) member[u] = 1;
  std::vector<MemberPair> pairs;
  ws->weak = 0;
  ws->term_g.clear();
  ws->term_a.clear();
  ws->term_b.clear();
  ws->term_w.clear();
  for (int u = 0; u < nof_refl_unique; ++u) {
    if (member[u] || !(E_norm[u] < WEAK_E)) continue;
    pairs_adding_up_to(lattice, *ws, index_h(u), index_k(u), &pairs);
    if (pairs.empty()) continue;
    for (const MemberPair &p : pairs) {
      ws->term_g.push_back(ws->weak);
      ws->term_a.push_back(p.a);
      ws->term_b.push_back(p.b);
      ws->term_w.push_back(p.w);
    }
    ++ws->weak;
  }
  const int terms = static_cast<int>(ws->term_g.size());
  for (int level = 0; level < EXTEND_LEVELS; ++level) {
    std::vector<double> squares(ws->weak, 0.0);
    for (int t = 0; t < terms; ++t)
      if (ws->term_b[t] < ws->level_size[level]) squares[ws->term_g[t]] += static_cast<double>(ws->term_w[t]) * ws->term_w[t];
    ws->weak_scale[level].assign(ws->weak, 0.0f);
    for (int g = 0; g < ws->weak; ++g)
      if (squares[g] > 0) ws->weak_scale[level][g] = static_cast<float>(1 / std::sqrt(squares[g]));
  }
  // Each term with two members in both their lists; the terms are in order of g, and so the lists.
  ws->inc_start.assign(ws->size + 1, 0);
  for (int t = 0; t < terms; ++t)
    if (ws->term_a[t] != ws->term_b[t]) {
      ++ws->inc_start[ws->term_a[t] + 1];
      ++ws->inc_start[ws->term_b[t] + 1];
    }
  for (int i = 0; i < ws->size; ++i) ws->inc_start[i + 1] += ws->inc_start[i];
  ws->inc_g.assign(ws->inc_start[ws->size], 0);
  ws->inc_other.assign(ws->inc_start[ws->size], 0);
  ws->inc_w.assign(ws->inc_start[ws->size], 0.0f);
  std::vector<int> next(ws->inc_start.begin(), ws->inc_start.end() - 1);
  for (int t = 0; t < terms; ++t) {
    const int a = ws->term_a[t], b = ws->term_b[t];
    if (a == b) continue;
    for (const auto &end : {std::make_pair(a, b), std::make_pair(b, a)}) {
      const int j = next[end.first]++;
      ws->inc_g[j] = ws->term_g[t];
      ws->inc_other[j] = end.second;
      ws->inc_w[j] = ws->term_w[t];
    }
  }
}

// The E-map grid (N x N, N even, enough points for the largest index), its points gathered into
// orbits under the plane group's operators, and each member's term at one point of every orbit.
void make_basis(WorkingSet *ws) {
  OrbitPoint orbit[MAX_ORBIT];
  int largest = 1;
  for (int i = 0; i < ws->size; ++i) largest = std::max(largest, largest_index(ws->u[i]));
  int n = std::max(EXTEND_GRID, EXTEND_DETAIL * largest);
  n = std::min(n + (n & 1), EXTEND_MAX_GRID);
  ws->grid = n;
  // The plane group's real-space operators (x, y) -> R (x, y) + t, the identity first, t in halves.
  const PlaneGroupSetting &g = *plane_group_setting(plane_group);
  std::vector<int> orbit_of(static_cast<size_t>(n) * n, -1), rep, count;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (orbit_of[static_cast<size_t>(y) * n + x] >= 0) continue;
      const int id = static_cast<int>(rep.size());
      rep.push_back(y * n + x);
      int members = 0;
      for (int j = 0; j < g.nops; ++j) {
        const PlaneGroupSetting::Operator &op = g.ops[j];
        int x2 = op.r[0][0] * x + op.r[0][1] * y + op.t[0] * (n / 2);
        int y2 = op.r[1][0] * x + op.r[1][1] * y + op.t[1] * (n / 2);
        x2 = ((x2 % n) + n) % n;
        y2 = ((y2 % n) + n) % n;
        int &mark = orbit_of[static_cast<size_t>(y2) * n + x2];
        if (mark < 0) {
          mark = id;
          ++members;
        }
      }
      count.push_back(members);
    }
  const int used = static_cast<int>(rep.size());
  ws->points = (used + LANES - 1) / LANES * LANES;
  ws->root_weight.assign(ws->points, 0.0f);
  for (int p = 0; p < used; ++p) ws->root_weight[p] = std::sqrt(static_cast<float>(count[p]));
  std::vector<float> cosine(n);
  for (int t = 0; t < n; ++t) cosine[t] = static_cast<float>(std::cos(2 * pi * t / n));
  ws->basis.assign(static_cast<size_t>(ws->size) * ws->points, 0.0f);
  for (int i = 0; i < ws->size; ++i) {
    const int terms = orbit_points(ws->u[i], orbit);
    float *b = &ws->basis[static_cast<size_t>(i) * ws->points];
    for (int p = 0; p < used; ++p) {
      const int x = rep[p] % n, y = rep[p] / n;
      float sum = 0;
      for (int j = 0; j < terms; ++j) {
        const long long phase = static_cast<long long>(orbit[j].h) * x + static_cast<long long>(orbit[j].k) * y;
        sum += static_cast<float>(orbit[j].f) * cosine[static_cast<size_t>(((phase % n) + n) % n)];
      }
      b[p] = sum * ws->e[i] * ws->root_weight[p];
    }
  }
}

// Eight floats side by side: one AVX2 register where the processor has AVX2 (the clone chosen at
// load time), two SSE2 registers (the x86-64 baseline) otherwise.
typedef float Eight __attribute__((vector_size(32)));

// The clone is chosen by a resolver that the loader runs before ThreadSanitizer's runtime has started,
// which ends such a program before main: a ThreadSanitizer build has the baseline version alone.
#ifdef TAVELIN_TSAN
#define PER_PROCESSOR
#else
#define PER_PROCESSOR __attribute__((target_clones("avx2", "default")))
#endif

// Sum over the points of min(rho - a b, 0)^2: the negative part's square after rho -= a b.
PER_PROCESSOR float negative_after(const float *rho, const float *b, float a, int points) {
  const Eight zero = {0, 0, 0, 0, 0, 0, 0, 0};
  Eight sum = zero;
  for (int p = 0; p < points; p += LANES) {
    Eight r, v;
    std::memcpy(&r, rho + p, sizeof r);
    std::memcpy(&v, b + p, sizeof v);
    const Eight d = r - a * v;
    const Eight below = d < zero ? d : zero;
    sum += below * below;
  }
  return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7]));
}

// rho += a b over the points.
PER_PROCESSOR void add_term(float *rho, const float *b, float a, int points) {
  for (int p = 0; p < points; p += LANES) {
    Eight r, v;
    std::memcpy(&r, rho + p, sizeof r);
    std::memcpy(&v, b + p, sizeof v);
    r += a * v;
    std::memcpy(rho + p, &r, sizeof r);
  }
}

// Cost of weak reflection g on level L with Sigma-2 sum p: how far |p| lies beyond WEAK_Z spreads.
float weak_cost(const WorkingSet &ws, int level, int g, float p) {
  return std::max(std::fabs(p) * ws.weak_scale[level][g] - WEAK_Z, 0.0f);
}

// The change of the weak reflections' cost on level L (m members) if member i turned its sign s_i
// (a = 2 s_i): each term with another member o changes P_g by -a w s_o. The terms come in order of g.
double weak_trial(const WorkingSet &ws, int level, int m, int i, float a, const ExtendScratch &scratch) {
  double change = 0;
  const int end = ws.inc_start[i + 1];
  for (int j = ws.inc_start[i]; j < end;) {
    const int g = ws.inc_g[j];
    float d = 0;
    for (; j < end && ws.inc_g[j] == g; ++j)
      if (ws.inc_other[j] < m) d -= a * ws.inc_w[j] * scratch.s[ws.inc_other[j]];
    if (d != 0) change += weak_cost(ws, level, g, scratch.weak_sum[g] + d) - weak_cost(ws, level, g, scratch.weak_sum[g]);
  }
  return change;
}

}  // namespace

void build_working_set(const int *places, int nof_places, WorkingSet *ws) {
  choose_members(places, nof_places, ws);
  hold_origin(ws);
  collect_pairs(ws);
  collect_weak(ws);
  make_basis(ws);
}

int start_sign(const WorkingSet &ws, int i, int k) {
  if (ws.place[i] < 0) return ws.sign[i];
  return (k >> ws.place[i]) & 1 ? -ws.sign[i] : ws.sign[i];
}

void sigma2_cycles(const WorkingSet &ws, int level, int k, int cycles, ExtendScratch *scratch) {
  const int m = ws.level_size[level];
  std::vector<float> &x = scratch->x, &next = scratch->next;
  x.resize(m);
  next.resize(m);
  for (int i = 0; i < m; ++i) x[i] = static_cast<float>(start_sign(ws, i, k));
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (int i = 0; i < m; ++i) {
      if (ws.sign[i] != 0) {
        next[i] = x[i];
        continue;
      }
      // Four partial sums, so that the additions do not wait for one another.
      float t[4] = {0, 0, 0, 0};
      const int end = ws.pair_end[level][i];
      int p = ws.pair_start[i];
      for (; p + 4 <= end; p += 4)
        for (int j = 0; j < 4; ++j) t[j] += ws.pair_w[p + j] * x[ws.pair_a[p + j]] * x[ws.pair_b[p + j]];
      for (; p < end; ++p) t[0] += ws.pair_w[p] * x[ws.pair_a[p]] * x[ws.pair_b[p]];
      next[i] = std::tanh(EXTEND_C * ws.e[i] * ((t[0] + t[1]) + (t[2] + t[3])));
    }
    x.swap(next);
  }
}

int refine_on_emap(const WorkingSet &ws, int level, int k, ExtendScratch *scratch) {
  const int m = ws.level_size[level], points = ws.points;
  std::vector<signed char> &s = scratch->s;
  std::vector<float> &rho = scratch->rho, &weak_sum = scratch->weak_sum;
  rho.assign(points, 0.0f);
  for (int i = 0; i < m; ++i) {
    const float *b = &ws.basis[static_cast<size_t>(i) * points];
    add_term(rho.data(), b, s[i], points);
  }
  float negative = negative_after(rho.data(), rho.data(), 0.0f, points);
  weak_sum.assign(ws.weak, 0.0f);
  for (size_t t = 0; t < ws.term_g.size(); ++t)
    if (ws.term_b[t] < m) weak_sum[ws.term_g[t]] += ws.term_w[t] * s[ws.term_a[t]] * s[ws.term_b[t]];
  // The unit of the weak cost: a member's mean share of the sum of rho^2 (which no flip changes).
  double all = 0;
  for (int p = 0; p < points; ++p) all += static_cast<double>(rho[p]) * rho[p];
  const double unit = WEAK_COST * all / m;
  int flips = 0;
  for (int pass = 0; pass < REFINE_PASSES; ++pass) {
    bool flipped = false;
    for (int i = 0; i < m; ++i) {
      if (start_sign(ws, i, k) != 0) continue;
      const float *b = &ws.basis[static_cast<size_t>(i) * points];
      const float a = 2.0f * s[i];
      const float after = negative_after(rho.data(), b, a, points);
      const double weak = ws.weak > 0 ? unit * weak_trial(ws, level, m, i, a, *scratch) : 0.0;
      if (!(after + weak < negative)) continue;
      for (int j = ws.inc_start[i]; j < ws.inc_start[i + 1]; ++j)
        if (ws.inc_other[j] < m) weak_sum[ws.inc_g[j]] -= a * ws.inc_w[j] * s[ws.inc_other[j]];
      add_term(rho.data(), b, -a, points);
      s[i] = static_cast<signed char>(-s[i]);
      negative = after;
      ++flips;
      flipped = true;
    }
    if (!flipped) break;
  }
  return flips;
}

void emap_scores(const WorkingSet &ws, const ExtendScratch &scratch, float *negative, float *entropy) {
  const std::vector<float> &rho = scratch.rho;
  double all = 0, below = 0, positive = 0;
  for (int p = 0; p < ws.points; ++p) {
    const double v = rho[p];
    all += v * v;
    if (v < 0) below += v * v;
    if (v > 0) positive += v * ws.root_weight[p];  // root_weight * rho on the unit is the cell's rho times weight
  }
  *negative = all > 0 ? static_cast<float>(below / all) : 0.0f;
  double sum = 0;
  for (int p = 0; p < ws.points && positive > 0; ++p) {
    if (!(rho[p] > 0)) continue;
    const double w = static_cast<double>(ws.root_weight[p]) * ws.root_weight[p];
    const double share = rho[p] / ws.root_weight[p] / positive;  // p of one cell point of this orbit
    sum += w * share * std::log(share);
  }
  *entropy = static_cast<float>(sum);
}

void extend_combination(const WorkingSet &ws, int k, ExtendScratch *scratch, ExtendedFigures *out) {
  *out = ExtendedFigures{};
  for (int level = 0; level < EXTEND_LEVELS; ++level) {
    if (level > 0 && ws.level_size[level] == ws.level_size[level - 1]) {  // the same set again
      out->negative[level] = out->negative[level - 1];
      out->entropy[level] = out->entropy[level - 1];
      out->flips[level] = out->flips[level - 1];
      out->size[level] = out->size[level - 1];
      continue;
    }
    sigma2_cycles(ws, level, k, EXTEND_CYCLES, scratch);
    const int m = ws.level_size[level];
    scratch->s.resize(m);
    for (int i = 0; i < m; ++i) scratch->s[i] = scratch->x[i] < 0 ? -1 : 1;  // 0 counts as (+)
    out->flips[level] = refine_on_emap(ws, level, k, scratch);
    out->size[level] = m;
    emap_scores(ws, *scratch, &out->negative[level], &out->entropy[level]);
  }
}

bool extend_combinations(const WorkingSet &ws, const int *combinations, int count, ExtendedFigures *out,
                         const ExtendProgress &go_on) {
  std::atomic<int> done{0};
  std::atomic<bool> stopped{false};
  const auto share = [&](int first) {
    ExtendScratch scratch;
    for (int j = first; j < count && !leave_asked() && !stopped; j += 2) {
      extend_combination(ws, combinations[j], &scratch, &out[combinations[j]]);
      const int now_done = ++done;
      // Only the calling thread reports: the report may look at the window.
      if (first == 0 && go_on && !go_on(now_done, count)) stopped = true;
    }
  };
  std::thread helper(share, 1);
  share(0);
  helper.join();
  leave_if_asked();  // a run of seconds ends at a signal as the maps before it do
  if (stopped) return false;
  for (int j = 0; j < count; ++j) out[combinations[j]].figure = 0;
  for (int score = 0; score < 2 * EXTEND_LEVELS; ++score) {
    const auto value = [score, out, combinations](int j) {
      const int level = score / 2;
      const ExtendedFigures &f = out[combinations[j]];
      return score % 2 == 0 ? -static_cast<double>(f.negative[level]) : f.entropy[level];
    };
    double sum = 0, squares = 0;
    for (int j = 0; j < count; ++j) sum += value(j);
    const double mean = count > 0 ? sum / count : 0;
    for (int j = 0; j < count; ++j) squares += (value(j) - mean) * (value(j) - mean);
    const double spread = count > 0 ? std::sqrt(squares / count) : 0;
    if (!(spread > 0)) continue;  // a score that does not vary tells nothing
    for (int j = 0; j < count; ++j) out[combinations[j]].figure += static_cast<float>((value(j) - mean) / spread);
  }
  return true;
}
