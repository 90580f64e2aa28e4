// Ranking the sign combinations of a permutation run by the figures of their extended E-maps.
#include "permute/ranking.h"
#include <algorithm>             // for std::sort, std::max
#include <cmath>                 // for isfinite, llround, fabs
#include <cstdio>                // for FILE, snprintf, fprintf
#include <ctime>                 // for time, localtime_r, strftime
#include <string>                // for std::string
#include "core/files.h"          // for write_next_numbered
#include "core/planegroups.h"    // for origin_shifts, shift_changes_sign
#include "core/state.h"          // for NOF_PERMUTED, permuted, refl, E_norm, perm_figures, perm_extended, ranking_order, ...
#include "display/screen.h"      // for showline
#include "fourier/extend/extend.h"  // for WorkingSet, build_working_set, extend_combinations
#include "fourier/figures.h"     // for copy_factor
#include "interact/check.h"      // for read_answers, agreement, origin_factor

// A half-cell shift that the plane group allows ties combinations when it keeps the signs of the
// reflections that have a sign but are not permuted.
static bool shift_ties(const int shift[2]) {
  const int n = nof_refl_unique;
  for (int u = 0; u < n; ++u) {
    if (refl[u].phased != 1.0f) continue;
    bool chosen = false;
    for (int i = 0; i < NOF_PERMUTED; ++i) chosen = chosen || permuted[i] % n == u;
    if (!chosen && shift_changes_sign(shift, static_cast<int>(refl[u].h), static_cast<int>(refl[u].k))) return false;
  }
  return true;
}

int tie_masks(int *masks) {
  int generators[3], g = 0;
  int shifts[4][2];
  const int origins = origin_shifts(plane_group, shifts);
  for (int o = 1; o < origins; ++o) {  // past the zero shift
    if (!shift_ties(shifts[o])) continue;
    int mask = 0;
    for (int i = 0; i < NOF_PERMUTED; ++i) {
      const Reflection &r = refl[permuted[i]];
      if (shift_changes_sign(shifts[o], static_cast<int>(r.h), static_cast<int>(r.k))) mask |= 1 << i;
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

// Per combination of the last ranking: the leader of its class of origin twins, and the size of that
// class among the combinations ranked.
static int leader_of[MAX_COMBINATIONS], class_size[MAX_COMBINATIONS];

// Leaders and class sizes of the combinations 0 .. n-1.
static void find_classes(int n) {
  static int masks[MAX_COMBINATIONS];
  const int m = tie_masks(masks);
  for (int k = 0; k < n; ++k) {
    int lowest = k;
    for (int e = 1; e < m; ++e) lowest = std::min(lowest, k ^ masks[e]);
    leader_of[k] = lowest;  // the lowest of a class lies below n when any of it does
    class_size[k] = 0;
  }
  for (int k = 0; k < n; ++k) ++class_size[leader_of[k]];
  for (int k = 0; k < n; ++k) class_size[k] = class_size[leader_of[k]];
}

int class_leaders(int n, int *leaders) {
  find_classes(n);
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (leader_of[k] == k) leaders[count++] = k;
  return count;
}

int twins_ranked(int k) { return class_size[k]; }

// The score of combination k in thousandths, as the ranking file prints it: combinations whose
// scores agree to that many places are not told apart. One without a score comes last.
static long long score_of(int k) {
  const float c = perm_extended[k].figure;
  return std::isfinite(c) && c > -1e6f ? std::llround(c * 1000.0) : -1000000000LL;
}

void rank_combinations(int n) {
  find_classes(n);
  // A twin's map is its leader's, shifted: it has the same figures.
  for (int k = 0; k < n; ++k) {
    perm_figures[k] = perm_figures[leader_of[k]];
    perm_extended[k] = perm_extended[leader_of[k]];
  }
  for (int k = 0; k < n; ++k) ranking_order[k] = k;
  std::sort(ranking_order, ranking_order + n, [](int a, int b) {
    if (score_of(a) != score_of(b)) return score_of(a) > score_of(b);
    if (leader_of[a] != leader_of[b]) return leader_of[a] < leader_of[b];
    return a < b;
  });
  for (int i = 0; i < n; ++i) {
    const int k = ranking_order[i], before = i > 0 ? ranking_order[i - 1] : -1;
    ranking_rank[k] = before >= 0 && score_of(before) == score_of(k) ? ranking_rank[before] : i + 1;
  }
}

bool rank_run(int n, const ExtendProgress &go_on) {
  static WorkingSet working;  // kept between runs for its room
  static int leaders[MAX_COMBINATIONS];
  build_working_set(permuted, NOF_PERMUTED, &working);
  const int count = class_leaders(n, leaders);
  if (!extend_combinations(working, leaders, count, perm_extended, go_on)) return false;
  rank_combinations(n);
  return true;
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
  std::snprintf(buf, size, "# rank  %-5s  %8s  %8s  %8s  %8s  %8s  %8s  %8s  %11s  %8s  %4s", "signs", "score",
                "skew", "kurtosis", "neg", "min", "S2", "ext", "set", "flips", "mark");
}

void format_ranking_line(int k, char *buf, int size) {
  char signs[MAX_PERMUTED + 6];
  sign_string(k, signs);
  const MapFigures &f = perm_figures[k];
  const ExtendedFigures &x = perm_extended[k];
  char t[7][16], set[40], flips[40];
  std::snprintf(set, sizeof set, "%d/%d/%d", x.size[0], x.size[1], x.size[2]);
  std::snprintf(flips, sizeof flips, "%d/%d/%d", x.flips[0], x.flips[1], x.flips[2]);
  const char *mark = perm[k] > 0 ? "G" : perm[k] < 0 ? "B" : "-";
  std::snprintf(buf, size, "%6d  %s  %s  %s  %s  %s  %s  %s  %s  %11s  %8s  %4s", ranking_rank[k], signs,
                figure_text(x.figure, true, 8, 3, t[0], 16), figure_text(f.skewness, true, 8, 3, t[1], 16),
                figure_text(f.kurtosis, true, 8, 3, t[2], 16), figure_text(f.negative, true, 8, 3, t[3], 16),
                figure_text(f.min_ratio, true, 8, 3, t[4], 16), figure_text(f.sigma2, f.sigma2 >= 0, 8, 3, t[5], 16),
                figure_text(f.extension, f.extension >= 0, 8, 3, t[6], 16), set, flips, mark);
}

// Where the true signs of the chosen reflections ranked among the combinations 0 .. ranked-1, when a signs
// file gives them: the combination at the origin that the other signed reflections fit best (of equals,
// the best ranked), as its signs and rank, e.g. "+-+- rank 3", or "+-+- not among the maps seen". ""
// when there is no signs file; else "unknown: " and why.
static std::string true_rank_text(int ranked) {
  static signed char truth[MAX_REFL];
  std::string why;
  if (!read_answers(truth, &why)) {
    if (why.empty()) return "";
    const size_t head = why.find('\n');  // "NAME, line N:", then what is wrong
    return "unknown: " + why.substr(head + 1) + " (" + why.substr(0, head - 1) + ")";
  }
  const int n = nof_refl_unique;
  static bool fixed[MAX_REFL];
  for (int u = 0; u < n; ++u) fixed[u] = refl[u].phased == 1.0f;
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    const int u = permuted[i] % n;
    fixed[u] = false;
    if (truth[u] == 0)
      return "unknown: no true sign of " + std::to_string(static_cast<int>(refl[u].h)) + " " +
             std::to_string(static_cast<int>(refl[u].k)) + " in " + answers_file;
  }
  // The origins the other signed reflections fit best; of their true combinations, the best ranked.
  int shifts[4][2], agree[4], fit = -1, best = -1, unseen = -1;
  const int origins = origin_shifts(plane_group, shifts);
  for (int o = 0; o < origins; ++o) {
    int compared;
    agree[o] = agreement(truth, fixed, shifts[o], &compared);
    fit = std::max(fit, agree[o]);
  }
  for (int o = 0; o < origins; ++o) {
    if (agree[o] != fit) continue;
    int k = 0;
    for (int i = 0; i < NOF_PERMUTED; ++i) {
      const int u = permuted[i] % n;
      if (truth[u] * copy_factor(permuted[i]) * origin_factor(shifts[o], u) < 0) k |= 1 << i;
    }
    if (k >= ranked)
      unseen = k;
    else if (best < 0 || ranking_rank[k] < ranking_rank[best])
      best = k;
  }
  char signs[MAX_PERMUTED + 6];
  if (best < 0) {
    sign_string(unseen, signs);
    return std::string(signs, NOF_PERMUTED) + " not among the maps seen";
  }
  sign_string(best, signs);
  return std::string(signs, NOF_PERMUTED) + " rank " + std::to_string(ranking_rank[best]);
}

// The head of the ranking file: what was ranked, when, and the names of the columns.
static void write_ranking_head(FILE *f, int n, int all, const std::string &truth) {
  const time_t now = std::time(nullptr);
  struct tm local;
  char date[32] = "";
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  if (n == all)
    std::fprintf(f, "# Ranking of the %d sign combinations of %s\n", n, data_file);
  else
    std::fprintf(f, "# Ranking of the %d maps seen of the %d sign combinations of %s\n", n, all, data_file);
  std::fprintf(f, "# written %s\n", date);
  std::fprintf(f, "# %5s %5s %5s %9s %7s\n", "place", "h", "k", "|F|", "|E|");
  for (int i = 0; i < NOF_PERMUTED; ++i) {
    const Reflection &r = refl[permuted[i]];
    std::fprintf(f, "# %5d %5d %5d %9.2f %7.2f\n", i + 1, static_cast<int>(r.h), static_cast<int>(r.k),
                 std::fabs(static_cast<double>(r.F)), static_cast<double>(E_norm[permuted[i]]));
  }
  if (!truth.empty()) std::fprintf(f, "# true signs (%s) %s\n", answers_file, truth.c_str());
  char columns[160];
  format_ranking_columns(columns, sizeof columns);
  std::fprintf(f, "#\n%s\n", columns);
}

// Shows the best ten distinct maps: the first line of each of the first ten classes of origin twins
// (its leader), as the file lists it, with its class's size.
static void show_best_maps(int n) {
  showline("Best maps (rank, signs, score, combinations) :");
  for (int i = 0, shown = 0; i < n && shown < 10; ++i) {
    const int k = ranking_order[i];
    if (leader_of[k] != k) continue;
    ++shown;
    char signs[MAX_PERMUTED + 6], score[16], message[LINE_SIZE];
    sign_string(k, signs);
    std::snprintf(message, sizeof message, "%4d  %s  %s  x%d", ranking_rank[k], signs,
                  figure_text(perm_extended[k].figure, true, 8, 3, score, sizeof score), class_size[k]);
    showline(message);
  }
}

void report_ranking(int n, int all) {
  show_best_maps(n);
  const std::string truth = true_rank_text(n);
  char message[LINE_SIZE];
  if (!truth.empty()) {
    std::snprintf(message, sizeof message, "True signs %s", truth.c_str());
    showline(message);
  }
  // The lowest number whose file does not exist; a file made meanwhile by another run is never replaced.
  std::string name, why;
  const bool written = write_next_numbered("ranking.out_%d", 99999, [n, all, &truth](FILE *f, std::string *) {
    write_ranking_head(f, n, all, truth);
    char buf[160];
    for (int i = 0; i < n; ++i) {
      format_ranking_line(ranking_order[i], buf, sizeof buf);
      std::fprintf(f, "%s\n", buf);
    }
    return true;
  }, &name, &why);
  if (written && n == all)
    std::snprintf(message, sizeof message, "Ranking written to %s.", name.c_str());
  else if (written)
    std::snprintf(message, sizeof message, "Ranking of the %d maps seen written to %s.", n, name.c_str());
  else if (why.empty())
    std::snprintf(message, sizeof message, "Can not write a ranking file: ranking.out_1 .. 99999 all exist.");
  else
    std::snprintf(message, sizeof message, "Can not write %s: %s.", name.c_str(), why.c_str());
  showline(message);
}
