// Ranking the sign combinations of a permutation run by the figures of their extended E-maps.
#include "permute/ranking.h"
#include <algorithm>             // for std::sort
#include <cerrno>                // for errno, EEXIST
#include <cmath>                 // for isfinite, llround
#include <cstdio>                // for snprintf, fdopen, fputs, fclose
#include <cstring>               // for strerror
#include <fcntl.h>               // for open, O_CREAT, O_EXCL, O_WRONLY
#include <unistd.h>              // for close
#include "core/state.h"          // for NOF_PERMUTED, permuted, refl, perm_figures, perm_extended, ranking_order, ...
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
  int generators[3 + MAX_PERMUTED], g = 0;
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
  // A place whose reflection is chosen again later has no say: the later place's sign stands.
  const int n = nof_refl_unique;
  for (int i = 0; i < NOF_PERMUTED; ++i)
    for (int j = i + 1; j < NOF_PERMUTED; ++j)
      if (permuted[i] % n == permuted[j] % n) {
        generators[g++] = 1 << i;
        break;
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

static void sign_string(int k, char *signs) {
  for (int i = 0; i < NOF_PERMUTED; ++i) signs[i] = (k >> i) & 1 ? '-' : '+';
  signs[NOF_PERMUTED] = '\0';
}

void format_ranking_line(int k, char *buf, int size) {
  char signs[MAX_PERMUTED + 1];
  sign_string(k, signs);
  const MapFigures &f = perm_figures[k];
  char s2[16] = "       -";
  if (f.sigma2 >= 0) std::snprintf(s2, sizeof s2, "%8.3f", f.sigma2);
  char ext[16] = "       -";
  if (f.extension >= 0) std::snprintf(ext, sizeof ext, "%8.3f", f.extension);
  const ExtendedFigures &x = perm_extended[k];
  char set[40], flips[40];
  std::snprintf(set, sizeof set, "%d/%d/%d", x.size[0], x.size[1], x.size[2]);
  std::snprintf(flips, sizeof flips, "%d/%d/%d", x.flips[0], x.flips[1], x.flips[2]);
  std::snprintf(buf, size, "%4d  %s  %8.3f  %8.3f  %8.3f  %8.3f  %8.3f  %s  %s  %11s  %8s", ranking_rank[k], signs,
                x.figure, f.skewness, f.kurtosis, f.negative, f.min_ratio, s2, ext, set, flips);
}

// Creates the lowest-numbered ranking.out_N that does not exist yet; nullptr (with the reason
// shown) when none can be made.
static FILE *create_ranking_file(char *name, int size) {
  for (int number = 1; number <= 99999; ++number) {
    std::snprintf(name, size, "ranking.out_%d", number);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    FILE *f = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!f) {
      if (fd >= 0) close(fd);
      std::snprintf(line, sizeof line, "Cannot write %.24s: %.60s", name, std::strerror(errno));
      showline(line);
    }
    return f;
  }
  showline("Cannot write a ranking file: ranking.out_1 .. 99999 all exist.");
  return nullptr;
}

void report_ranking(int n) {
  char buf[160];
  showline("Best by figure of merit (rank, signs, fig) : ");
  for (int i = 0; i < n && i < 10; ++i) {
    const int k = ranking_order[i];
    char signs[MAX_PERMUTED + 1];
    sign_string(k, signs);
    std::snprintf(line, sizeof line, "%4d  %s  %6.2f", ranking_rank[k], signs, perm_extended[k].figure);
    showline(line);
  }
  char name[64];
  FILE *f = create_ranking_file(name, sizeof name);
  if (!f) return;
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    format_ranking_line(ranking_order[i], buf, sizeof buf);
    ok = std::fputs(buf, f) >= 0 && std::fputs("\n", f) >= 0 && ok;
  }
  ok = std::fclose(f) == 0 && ok;
  std::snprintf(line, sizeof line, ok ? "Ranking written to %.30s." : "Cannot write %.30s completely.", name);
  showline(line);
}
