// Ranking the sign combinations of a permutation run by the figures of their extended E-maps.
#include "permute/ranking.h"
#include <algorithm>             // for std::sort
#include <cmath>                 // for isfinite, llround, fabs
#include <cstdio>                // for FILE, snprintf, fprintf
#include <ctime>                 // for time, localtime_r, strftime
#include <string>                // for std::string
#include "core/files.h"          // for write_next_numbered
#include "core/state.h"          // for NOF_PERMUTED, permuted, refl, E_norm, perm_figures, perm_extended, ranking_order, ...
#include "display/screen.h"      // for showline
#include "fourier/extend/extend.h"  // for WorkingSet, build_working_set, extend_combinations

// Parity (0, 1) of the phase change 2 pi h.t for the half-cell shift t = (tx/2, ty/2).
static int shift_parity(int tx, int ty, int h, int k) { return (tx * h + ty * k) & 1; }

// A half-cell shift keeps the plane group's sign rules when every operator R keeps the parity of
// R h equal to that of h (enough to check on (1, 0) and (0, 1)), and keeps the signs of the
// reflections that have a sign but are not permuted.
static bool shift_allowed(int tx, int ty) {
  const int *g = group[plane_group];
  for (int j = 1; j <= g[0]; ++j) {
    const int *op = &g[1 + 5 * (j - 1)];
    if (shift_parity(tx, ty, op[0], op[2]) != shift_parity(tx, ty, 1, 0)) return false;
    if (shift_parity(tx, ty, op[1], op[3]) != shift_parity(tx, ty, 0, 1)) return false;
  }
  const int n = nof_refl_unique;
  for (int u = 0; u < n; ++u) {
    if (refl[u].phased != 1.0f) continue;
    bool chosen = false;
    for (int i = 0; i < NOF_PERMUTED; ++i) chosen = chosen || permuted[i] % n == u;
    if (!chosen && shift_parity(tx, ty, static_cast<int>(refl[u].h), static_cast<int>(refl[u].k))) return false;
  }
  return true;
}

int tie_masks(int *masks) {
  int generators[3], g = 0;
  const int shifts[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  for (const auto &t : shifts) {
    if (!shift_allowed(t[0], t[1])) continue;
    int mask = 0;
    for (int i = 0; i < NOF_PERMUTED; ++i) {
      const Reflection &r = refl[permuted[i]];
      if (shift_parity(t[0], t[1], static_cast<int>(r.h), static_cast<int>(r.k))) mask |= 1 << i;
    }
    generators[g++] = mask;
  }
  static bool present[MAX_COMBINATIONS];
  std::fill(present, present + MAX_COMBINATIONS, false);
  int size = 1;
  masks[0] = 0;
  present[0] = true;
  for (int j = 0; j < g; ++j) {
    const int before = size;
    for (int e = 0; e < before; ++e) {
      const int m = masks[e] ^ generators[j];
      if (!present[m]) {
        present[m] = true;
        masks[size++] = m;
      }
    }
  }
  return size;
}

// The figure of combination k in thousandths, as the ranking file prints it: combinations whose
// figures agree to that many places are not told apart. One without a figure comes last.
static long long figure_of(int k) {
  const float c = perm_extended[k].figure;
  return std::isfinite(c) && c > -1e6f ? std::llround(c * 1000.0) : -1000000000LL;
}

void rank_combinations(int n) {
  static int masks[MAX_COMBINATIONS], leader[MAX_COMBINATIONS];
  static long long key[MAX_COMBINATIONS];
  const int m = tie_masks(masks);
  // Each tie class is led by its best member (lowest index among equals), whose figure it takes.
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int e = 1; e < m; ++e) {
      const int j = k ^ masks[e];
      if (j < n && (figure_of(j) > figure_of(best) || (figure_of(j) == figure_of(best) && j < best))) best = j;
    }
    leader[k] = best;
    key[k] = figure_of(best);
  }
  for (int k = 0; k < n; ++k) ranking_order[k] = k;
  std::sort(ranking_order, ranking_order + n, [](int a, int b) {
    if (key[a] != key[b]) return key[a] > key[b];
    if (leader[a] != leader[b]) return leader[a] < leader[b];
    return a < b;
  });
  for (int i = 0; i < n; ++i) {
    const int k = ranking_order[i], before = i > 0 ? ranking_order[i - 1] : -1;
    ranking_rank[k] = before >= 0 && key[before] == key[k] ? ranking_rank[before] : i + 1;
  }
}

void rank_run(int n) {
  static WorkingSet working;  // kept between runs for its room
  build_working_set(permuted, NOF_PERMUTED, &working);
  extend_combinations(working, n, perm_extended);
  rank_combinations(n);
}

// The signs of combination k in the order chosen, padded to the width of the column's name.
static void sign_string(int k, char *signs) {
  int i = 0;
  for (; i < NOF_PERMUTED; ++i) signs[i] = (k >> i) & 1 ? '-' : '+';
  for (; i < 5; ++i) signs[i] = ' ';
  signs[i] = '\0';
}

// A figure in a column of width characters with the decimals given, or a dash where it does not exist.
static const char *figure_text(float value, bool exists, int width, int decimals, char *out, int size) {
  if (exists && std::isfinite(value))
    std::snprintf(out, size, "%*.*f", width, decimals, static_cast<double>(value));
  else
    std::snprintf(out, size, "%*s", width, "-");
  return out;
}

// The names of the columns over the lines of format_ranking_line: keep the two in step.
static void format_ranking_columns(char *buf, int size) {
  std::snprintf(buf, size, "# rank  %-5s  %8s  %8s  %8s  %8s  %8s  %8s  %8s  %11s  %8s", "signs", "fig", "skew",
                "kurtosis", "neg", "min", "S2", "ext", "set", "flips");
}

void format_ranking_line(int k, char *buf, int size) {
  char signs[MAX_PERMUTED + 6];
  sign_string(k, signs);
  const MapFigures &f = perm_figures[k];
  const ExtendedFigures &x = perm_extended[k];
  char t[7][16], set[40], flips[40];
  std::snprintf(set, sizeof set, "%d/%d/%d", x.size[0], x.size[1], x.size[2]);
  std::snprintf(flips, sizeof flips, "%d/%d/%d", x.flips[0], x.flips[1], x.flips[2]);
  std::snprintf(buf, size, "%6d  %s  %s  %s  %s  %s  %s  %s  %s  %11s  %8s", ranking_rank[k], signs,
                figure_text(x.figure, true, 8, 3, t[0], 16), figure_text(f.skewness, true, 8, 3, t[1], 16),
                figure_text(f.kurtosis, true, 8, 3, t[2], 16), figure_text(f.negative, true, 8, 3, t[3], 16),
                figure_text(f.min_ratio, true, 8, 3, t[4], 16), figure_text(f.sigma2, f.sigma2 >= 0, 8, 3, t[5], 16),
                figure_text(f.extension, f.extension >= 0, 8, 3, t[6], 16), set, flips);
}

// The head of the ranking file: what was ranked, when, and the names of the columns.
static void write_ranking_head(FILE *f, int n) {
  const time_t now = std::time(nullptr);
  struct tm local;
  char date[32] = "";
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(f, "# Ranking of the %d sign combinations of %s\n# written %s\n", n, data_file, date);
  std::fprintf(f, "# %5s %5s %5s %9s %7s\n", "place", "h", "k", "|F|", "|E|");
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    const Reflection &r = refl[permuted[i]];
    std::fprintf(f, "# %5d %5d %5d %9.2f %7.2f\n", i + 1, static_cast<int>(r.h), static_cast<int>(r.k),
                 std::fabs(static_cast<double>(r.F)), static_cast<double>(E_norm[permuted[i]]));
  }
  char columns[160];
  format_ranking_columns(columns, sizeof columns);
  std::fprintf(f, "#\n%s\n", columns);
}

// Shows the best ten distinct maps: of the combinations that differ by an origin shift (they give one
// map, shifted) the first in the order, with the figure that ranks them (their best) and their number.
static void show_best_maps(int n) {
  static int masks[MAX_COMBINATIONS];
  const int twins = tie_masks(masks);
  int shown[10], count = 0;
  showline("Best maps (rank, signs, fig, combinations) :");
  for (int i = 0; i < n && count < 10; ++i) {
    const int k = ranking_order[i];
    bool twin = false;
    for (int s = 0; s < count && !twin; ++s)
      for (int e = 1; e < twins && !twin; ++e) twin = (k ^ masks[e]) == shown[s];
    if (twin) continue;
    shown[count++] = k;
    float best = perm_extended[k].figure;
    for (int e = 1; e < twins; ++e) {
      const float c = perm_extended[k ^ masks[e]].figure;
      if (std::isfinite(c) && !(c <= best)) best = c;
    }
    char signs[MAX_PERMUTED + 6], fig[16];
    sign_string(k, signs);
    std::snprintf(line, sizeof line, "%4d  %s  %s  x%d", ranking_rank[k], signs,
                  figure_text(best, true, 6, 2, fig, sizeof fig), twins);
    showline(line);
  }
}

void report_ranking(int n) {
  show_best_maps(n);
  // The lowest number whose file does not exist; a file made meanwhile by another run is never replaced.
  std::string name, why;
  const bool written = write_next_numbered("ranking.out_%d", 99999, [n](FILE *f, std::string *) {
    write_ranking_head(f, n);
    char buf[160];
    for (int i = 0; i < n; ++i) {
      format_ranking_line(ranking_order[i], buf, sizeof buf);
      std::fprintf(f, "%s\n", buf);
    }
    return true;
  }, &name, &why);
  if (written)
    std::snprintf(line, sizeof line, "Ranking written to %s.", name.c_str());
  else if (why.empty())
    std::snprintf(line, sizeof line, "Can not write a ranking file: ranking.out_1 .. 99999 all exist.");
  else
    std::snprintf(line, sizeof line, "Can not write %s: %s.", name.c_str(), why.c_str());
  showline(line);
}
