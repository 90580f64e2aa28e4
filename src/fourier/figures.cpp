// Normalised structure factors |E|, Sigma-2 triplets, and the figures of merit of a Fourier map.
#include "fourier/figures.h"
#include <algorithm>          // for std::sort, std::lower_bound, std::min
#include <cmath>              // for sqrt, cos, sin, tanh, fabs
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

// Wilson-style normalisation: the reflections as read, sorted by resolution, fall into shells of
// about equal count (at least 20 each, at most 10 shells); within a shell <|F|^2/eps> is the
// expected intensity, and |E| = |F| / sqrt(eps <|F|^2/eps>).
static void normalise_by_shells() {
  static int order[MAX_REFL];
  static double s2[MAX_REFL];
  const int n = nof_refl_unique;
  for (int i = 0; i < n; ++i) {
    order[i] = i;
    s2[i] = inverse_d_squared(static_cast<int>(refl[i].h), static_cast<int>(refl[i].k));
  }
  std::sort(order, order + n, [](int a, int b) { return s2[a] < s2[b] || (s2[a] == s2[b] && a < b); });
  int shells = n / 20;
  if (shells < 1) shells = 1;
  if (shells > 10) shells = 10;
  for (int s = 0; s < shells; ++s) {
    const int first = s * n / shells, last = (s + 1) * n / shells;
    double sum = 0;
    for (int j = first; j < last; ++j) {
      const Reflection &r = refl[order[j]];
      const double f = r.F;
      sum += f * f / epsilon_factor(plane_group, static_cast<int>(r.h), static_cast<int>(r.k));
    }
    const double mean = last > first ? sum / (last - first) : 0;
    for (int j = first; j < last; ++j) {
      const Reflection &r = refl[order[j]];
      const int eps = epsilon_factor(plane_group, static_cast<int>(r.h), static_cast<int>(r.k));
      E_norm[order[j]] = mean > 0 ? static_cast<float>(std::fabs(r.F) / std::sqrt(eps * mean)) : 0.0f;
    }
  }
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
  normalise_by_shells();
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

// Design: one pass over the grid_x by grid_y cell of the scaled map, four independent partial sums
// of rho^2, rho^3 and negative rho^2 per row (so that the compiler can keep them in registers and overlap them),
// added into double per row. It costs a small fraction of the transform; the minimum and maximum
// are already known from the scaling.
void compute_map_figures() {
  FIGURES_VALID = 0;
  if (SUM_SUPER || MIN_SUPER || !known_phases() || !(scale_map > 0)) return;
  double sum2 = 0, sum3 = 0, sum4 = 0, sum_neg = 0;
  for (int r = 1; r <= grid_y; ++r) {
    const float *v = &Fobs_1[1][r][1];
    float a2[4] = {0, 0, 0, 0}, a3[4] = {0, 0, 0, 0}, a4[4] = {0, 0, 0, 0}, an[4] = {0, 0, 0, 0};
    int c = 0;
    for (; c + 4 <= grid_x; c += 4)
      for (int j = 0; j < 4; ++j) {
        const float x = v[c + j], x2 = x * x;
        a2[j] += x2;
        a3[j] += x2 * x;
        a4[j] += x2 * x2;
        an[j] += x < 0 ? x2 : 0.0f;
      }
    for (; c < grid_x; ++c) {
      const float x = v[c], x2 = x * x;
      a2[0] += x2;
      a3[0] += x2 * x;
      a4[0] += x2 * x2;
      an[0] += x < 0 ? x2 : 0.0f;
    }
    sum2 += static_cast<double>(a2[0]) + a2[1] + a2[2] + a2[3];
    sum3 += static_cast<double>(a3[0]) + a3[1] + a3[2] + a3[3];
    sum4 += static_cast<double>(a4[0]) + a4[1] + a4[2] + a4[3];
    sum_neg += static_cast<double>(an[0]) + an[1] + an[2] + an[3];
  }
  const double cells = static_cast<double>(grid_x) * grid_y;
  const double m2 = sum2 / cells, m3 = sum3 / cells, m4 = sum4 / cells;
  MapFigures &f = map_figures;
  f.skewness = m2 > 0 ? static_cast<float>(m3 / (m2 * std::sqrt(m2))) : 0.0f;
  f.kurtosis = m2 > 0 ? static_cast<float>(m4 / (m2 * m2)) : 0.0f;
  f.negative = sum2 > 0 ? static_cast<float>(sum_neg / sum2) : 0.0f;
  f.min_ratio = min_map / 999.0f;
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
