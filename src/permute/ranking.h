// Ranking the sign combinations of a permutation run by the figures of their extended E-maps.
#pragma once
#include "fourier/extend/extend.h"  // for ExtendProgress

// XOR masks over the chosen places that turn a combination into one with the same map up to an
// origin shift. Fills masks with the whole group they generate, 0 included; returns its size.
int tie_masks(int *masks);

// The combinations among 0 .. n-1 that stand for their class of origin twins (each class's lowest
// combination), ascending, into leaders; returns how many. A twin's map is its leader's map shifted,
// so only the leaders are computed and judged.
int class_leaders(int n, int *leaders);

// Orders the n combinations of the last run into ranking_order (best first) and gives each its rank in
// ranking_rank. Every combination first takes the figures of its class's leader (perm_figures and
// perm_extended); the classes are ordered by the leader's score (perm_extended figure), each class's
// lines together, its leader first; scores equal to three decimals share one rank.
void rank_combinations(int n);

// The ranking of a run of the combinations 0 .. n-1: the leader of each class of origin twins extended
// to the strong reflections, its E-map refined and scored (into perm_extended), then rank_combinations.
// go_on is told the leaders done of their number; false from it stops the ranking, and then rank_run
// returns false with nothing ranked.
bool rank_run(int n, const ExtendProgress &go_on = nullptr);

// Combinations listed in the ranking with combination k (its origin twins among those ranked, k included).
int twins_ranked(int k);

// One line of the ranking file for combination k: rank, signs, score, then the figures of its own map
// (skewness, kurtosis, negative share, min/max, Sigma-2 consistency, extension; "-" for a figure that
// does not exist), the sizes of the extended sets and the flips of their refinement, one per e_min, and
// the mark given in the examination (G, B, or "-" for none).
void format_ranking_line(int k, char *buf, int size);

// Shows the best ten distinct maps in the message area (the leader line of each of the first ten
// classes, as the file has it), and where the true signs ranked when a signs file gives them
// (answers_file), then writes ranking.out_N (N the lowest number whose file does not exist; never over a
// file) at once: a head naming the data file, the date, the chosen reflections and the true signs'
// rank, then every combination ranked, best first. n combinations (0 .. n-1) were ranked of all the
// run has; fewer when the run was left early: the file and the message say it holds the maps seen.
// Says where, or why it could not.
void report_ranking(int n, int all);
