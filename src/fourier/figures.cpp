// Normalised structure factors |E|, Sigma-2 triplets, and the figures of merit of a Fourier map.
#include "fourier/figures.h"
#include <algorithm>          // for std::sort, std::lower_bound, std::min, std::max
#include <cmath>              // for sqrt, cos, sin, tanh, fabs, exp, log
#include <limits>             // for numeric_limits
#include "core/state.h"       // for refl, nof_refl, nof_refl_unique, group, Fobs_1, E_norm, triplets, ...

int epsilon_factor(int plane_group_no, int h, int k) {
  const int *g = group[plane_group_no];
  int eps = 1;
  for (int j = 1; j <= g[0]; ++j) {
    const int *op = &g[1 + 5 * (j - 1)];
    if (op[0] * h + op[1] * k == h && op[2] * h + op[3] * k == k) ++eps;
  }
  return eps;
}

double inverse_d_squared(int h, int k) {
  const double a = a_real, b = b_real, g = gamma_real;
  const double s = std::sin(g);
  return (h * h / (a * a) + k * k / (b * b) - 2.0 * h * k * std::cos(g) / (a * b)) / (s * s);
}

int copy_factor(int r) {
  const int n = nof_refl_unique;
  if (r < n) return 1;
  const int code = group[plane_group][5 * (r / n)];
  const int shift = code < 0 ? -1 : 1;
  return refl[r].sym_sign * shift < 0 ? -1 : 1;
}

static int point_key(int h, int k) { return (h + 2048) * 4096 + (k + 2048); }

// Index of the strong point at (h, k), or -1.
static int find_point(int h, int k) {
  if (h < -2047 || h > 2047 || k < -2047 || k > 2047) return -1;
  const int key = point_key(h, k);
  const StrongPoint *end = strong_points + nof_strong_points;
  const StrongPoint *p =
      std::lower_bound(static_cast<const StrongPoint *>(strong_points), end, key, [](const StrongPoint &a, int b) { return a.key < b; });
  return p != end && p->key == key ? static_cast<int>(p - strong_points) : -1;
}

int orbit_points(int u, OrbitPoint *out) {
  const int n = nof_refl_unique, copies = group[plane_group][0];
  int count = 0;
  for (int j = 0; j <= copies; ++j) {
    const int r = u + j * n;
    const int h = static_cast<int>(refl[r].h), k = static_cast<int>(refl[r].k), f = copy_factor(r);
    for (int mate = 0; mate < 2; ++mate) {
      const int ph = mate ? -h : h, pk = mate ? -k : k;  // F(-h) = F(h) for real signs
      bool seen = false;
      for (int i = 0; i < count; ++i) seen = seen || (out[i].h == ph && out[i].k == pk);
      if (!seen) out[count++] = {ph, pk, f};
    }
  }
  return count;
}

WilsonLine fit_wilson_line(const double *s2, const double *intensity, const double *copies, int n) {
  static int order[MAX_REFL];
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n, [&](int a, int b) { return s2[a] < s2[b] || (s2[a] == s2[b] && a < b); });
  const int shells = std::min(n, std::max(WILSON_MIN_SHELLS, std::min(WILSON_MAX_SHELLS, n / WILSON_SHELL_SIZE)));
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int points = 0;
  for (int s = 0; s < shells; ++s) {
    double weight = 0, mean_s2 = 0, mean_i = 0;
    for (int j = s * n / shells; j < (s + 1) * n / shells; ++j) {
      const int u = order[j];
      weight += copies[u];
      mean_s2 += copies[u] * s2[u];
      mean_i += copies[u] * intensity[u];
    }
    if (!(mean_i > 0)) continue;  // a shell of zeros has no logarithm; the line goes through the others
    const double x = mean_s2 / weight, y = std::log(mean_i / weight);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    ++points;
  }
  if (points == 0) return {0, 0, false};
  const double spread = points * sxx - sx * sx;
  // One shell, or shells at one resolution: no slope to fit, only the level.
  const double b = points > 1 && spread > 1e-12 * points * sxx ? (points * sxy - sx * sy) / spread : 0;
  return {(sy - b * sx) / points, b, true};
}

// |E| = sqrt(I / exp(a + b s^2)) on the Wilson line, then scaled so that |E|^2 averages 1 over the plane.
static void normalise_by_wilson_line() {
  static double s2[MAX_REFL], intensity[MAX_REFL], copies[MAX_REFL];
  static OrbitPoint orbit[MAX_ORBIT];
  const int n = nof_refl_unique;
  for (int u = 0; u < n; ++u) {
    const int h = static_cast<int>(refl[u].h), k = static_cast<int>(refl[u].k);
    const double f = refl[u].F;
    s2[u] = inverse_d_squared(h, k);
    intensity[u] = f * f / epsilon_factor(plane_group, h, k);
    copies[u] = orbit_points(u, orbit);
  }
  const WilsonLine wilson = fit_wilson_line(s2, intensity, copies, n);
  double sum = 0, weight = 0;
  for (int u = 0; u < n; ++u) {
    const double expected = std::exp(wilson.a + wilson.b * s2[u]);
    const double e2 = wilson.valid && expected > 0 ? intensity[u] / expected : 0;
    E_norm[u] = static_cast<float>(std::sqrt(e2));
    sum += copies[u] * e2;
    weight += copies[u];
  }
  const double scale = sum > 0 ? std::sqrt(weight / sum) : 0;
  for (int u = 0; u < n; ++u) E_norm[u] = static_cast<float>(E_norm[u] * scale);
  for (int r = n; r < nof_refl; ++r) E_norm[r] = E_norm[r % n];
}

// Every strong record and its Friedel mate, sorted by key, one point per place.
static void collect_strong_points() {
  nof_strong_points = 0;
  const int n = nof_refl_unique;
  for (int r = 0; r < nof_refl; ++r) {
    if (E_norm[r] < STRONG_E) continue;
    const int h = static_cast<int>(refl[r].h), k = static_cast<int>(refl[r].k);
    const short u = static_cast<short>(r % n), f = static_cast<short>(copy_factor(r));
    strong_points[nof_strong_points++] = {point_key(h, k), u, f};
    strong_points[nof_strong_points++] = {point_key(-h, -k), u, f};  // F(-h) = F(h) for real signs
  }
  std::stable_sort(strong_points, strong_points + nof_strong_points,
                   [](const StrongPoint &a, const StrongPoint &b) { return a.key < b.key; });
  int kept = 0;
  for (int i = 0; i < nof_strong_points; ++i)
    if (kept == 0 || strong_points[kept - 1].key != strong_points[i].key) strong_points[kept++] = strong_points[i];
  nof_strong_points = kept;
}

// For each strong reflection as read, strongest first, every pair of strong points h' and h - h'.
static void collect_triplets() {
  static int order[MAX_REFL];
  const int n = nof_refl_unique;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (E_norm[i] >= STRONG_E) order[m++] = i;
  std::sort(order, order + m, [](int a, int b) { return E_norm[a] > E_norm[b] || (E_norm[a] == E_norm[b] && a < b); });
  nof_triplets = 0;
  for (int j = 0; j < m; ++j) {
    const int u = order[j];
    const int h = static_cast<int>(refl[u].h), k = static_cast<int>(refl[u].k);
    for (int p = 0; p < nof_strong_points; ++p) {
      const int h1 = strong_points[p].key / 4096 - 2048, k1 = strong_points[p].key % 4096 - 2048;
      const int q = find_point(h - h1, k - k1);
      if (q < p) continue;  // none, or the pair (h - h', h') already taken, counted twice below
      if (nof_triplets == MAX_TRIPLETS) return;  // the weakest go without: the sums stay cheap per map
      const StrongPoint &a = strong_points[p], &b = strong_points[q];
      const float twice = q == p ? 1.0f : 2.0f;  // both orders of the pair, as the sum over h' has them
      triplets[nof_triplets++] = {static_cast<short>(u), a.u, b.u, static_cast<short>(a.f * b.f),
                                  twice * E_norm[u] * E_norm[a.u] * E_norm[b.u]};
    }
  }
}

void normalise_amplitudes() {
  normalise_by_wilson_line();
  collect_strong_points();
  collect_triplets();
}

static int sign_of(int u) { return refl[u].F < 0 ? -1 : 1; }

float sigma2_consistency(int *count, float *extension) {
  static double alpha[MAX_REFL], weight[MAX_REFL];  // per unsigned reflection: signed and plain sums
  static signed char sign[MAX_REFL];                // per reflection as read: +1, -1, or 0 unsigned
  for (int u = 0; u < nof_refl_unique; ++u) sign[u] = refl[u].phased != 1.0f ? 0 : refl[u].F < 0 ? -1 : 1;
  double agree = 0, total = 0;
  int signed_triplets = 0;
  for (int t = 0; t < nof_triplets; ++t) {
    const Triplet &x = triplets[t];
    const int product = sign[x.u2] * sign[x.u3] * x.f;
    if (product == 0) continue;
    if (sign[x.u1] == 0) {
      alpha[x.u1] += product * static_cast<double>(x.w);
      weight[x.u1] += x.w;
      continue;
    }
    ++signed_triplets;
    total += x.w;
    if (sign[x.u1] * product > 0) agree += x.w;
  }
  double predicted = 0, possible = 0;
  for (int u = 0; u < nof_refl_unique; ++u) {
    predicted += std::fabs(alpha[u]);
    possible += weight[u];
    alpha[u] = weight[u] = 0;
  }
  if (count) *count = signed_triplets;
  if (extension) *extension = possible > 0 ? static_cast<float>(predicted / possible) : -1.0f;
  return total > 0 ? static_cast<float>(agree / total) : -1.0f;
}

float combined_figure(float skewness, float negative, float extension) {
  return skewness - negative + (extension < 0 ? 0.0f : extension);
}

// Design: the figures judge the signs, so they are taken on the map without F(000), which adds the
// same amount everywhere and would otherwise let the origin button move them: the raw map less F(000),
// rho = v / scale_map - F(000), which has mean 0 over the cell. One pass over the grid_x by grid_y cell
// of the scaled map, four independent partial sums of rho^2, rho^3, rho^4 and negative rho^2 and four
// running minima and maxima per row (so that the compiler can keep them in registers and overlap
// them), added into double per row. It costs a small fraction of the transform.
void compute_map_figures() {
  FIGURES_VALID = 0;
  if (map_kind() != MAP_FOURIER || scale_map == 0) return;
  const float unscale = 1.0f / scale_map, f000 = refl[nof_refl].F;
  double sum2 = 0, sum3 = 0, sum4 = 0, sum_neg = 0;
  float lowest = std::numeric_limits<float>::max(), highest = -lowest;
  for (int r = 1; r <= grid_y; ++r) {
    const float *v = &Fobs_1[1][r][1];
    float a2[4] = {0, 0, 0, 0}, a3[4] = {0, 0, 0, 0}, a4[4] = {0, 0, 0, 0}, an[4] = {0, 0, 0, 0};
    float lo[4] = {lowest, lowest, lowest, lowest}, hi[4] = {highest, highest, highest, highest};
    auto add = [&](int j, float x) {
      const float x2 = x * x;
      a2[j] += x2;
      a3[j] += x2 * x;
      a4[j] += x2 * x2;
      an[j] += x < 0 ? x2 : 0.0f;
      lo[j] = x < lo[j] ? x : lo[j];
      hi[j] = x > hi[j] ? x : hi[j];
    };
    int c = 0;
    for (; c + 4 <= grid_x; c += 4)
      for (int j = 0; j < 4; ++j) add(j, v[c + j] * unscale - f000);
    for (; c < grid_x; ++c) add(0, v[c] * unscale - f000);
    sum2 += static_cast<double>(a2[0]) + a2[1] + a2[2] + a2[3];
    sum3 += static_cast<double>(a3[0]) + a3[1] + a3[2] + a3[3];
    sum4 += static_cast<double>(a4[0]) + a4[1] + a4[2] + a4[3];
    sum_neg += static_cast<double>(an[0]) + an[1] + an[2] + an[3];
    lowest = std::min({lowest, lo[0], lo[1], lo[2], lo[3]});
    highest = std::max({highest, hi[0], hi[1], hi[2], hi[3]});
  }
  // A map of F(000) alone (every signed |F| 0) has nothing to judge.
  if (!(highest > 0) || !(sum2 > 0)) return;
  const double cells = static_cast<double>(grid_x) * grid_y;
  const double m2 = sum2 / cells, m3 = sum3 / cells, m4 = sum4 / cells;
  MapFigures &f = map_figures;
  f.skewness = static_cast<float>(m3 / (m2 * std::sqrt(m2)));
  f.kurtosis = static_cast<float>(m4 / (m2 * m2));
  f.negative = static_cast<float>(sum_neg / sum2);
  f.min_ratio = lowest / highest;
  f.sigma2 = sigma2_consistency(&f.triplets, &f.extension);
  f.combined = combined_figure(f.skewness, f.negative, f.extension);
  FIGURES_VALID = 1;
}

int sigma2_pairs(int h, int k, SigmaPair *out, int max_out, double *sum) {
  int found = 0, pairs = 0;
  double s = 0;
  for (int p = 0; p < nof_strong_points; ++p) {
    const StrongPoint &a = strong_points[p];
    const int h1 = a.key / 4096 - 2048, k1 = a.key % 4096 - 2048;
    const int q = find_point(h - h1, k - k1);
    if (q < 0) continue;
    const StrongPoint &b = strong_points[q];
    if (refl[a.u].phased != 1.0f || refl[b.u].phased != 1.0f) continue;
    const int s1 = sign_of(a.u) * a.f, s2 = sign_of(b.u) * b.f;
    const float w = E_norm[a.u] * E_norm[b.u];
    s += s1 * s2 * static_cast<double>(w);
    if (q < p) continue;  // the same pair was listed as (h - h', h')
    ++pairs;
    // Keep the strongest max_out pairs, in descending weight.
    int at = found < max_out ? found++ : max_out;
    while (at > 0 && out[at - 1].w < w) {
      if (at < max_out) out[at] = out[at - 1];
      --at;
    }
    if (at < max_out) out[at] = {h1, k1, s1, h - h1, k - k1, s2, w};
  }
  *sum = s;
  return pairs;
}

double cochran_probability(double e, double sum, int atoms) {
  return 0.5 + 0.5 * std::tanh(e * sum / std::sqrt(static_cast<double>(atoms)));
}
