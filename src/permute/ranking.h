// Ranking the sign combinations of a permutation run by the figures of their extended E-maps.
#pragma once

// XOR masks over the chosen places that turn a combination into one with the same map up to an
// origin shift. Fills masks with the whole group they generate, 0 included; returns its size.
int tie_masks(int *masks);

// Orders the n combinations of the last run by their figures (perm_extended) into ranking_order
// (best first) and gives each its rank in ranking_rank. Combinations that differ by a tie mask stand
// together with the figure of the best of them; figures equal to three decimals share one rank.
void rank_combinations(int n);

// The ranking of a run: every one of its n combinations extended to the strong reflections, its
// E-map refined and scored (into perm_extended), then rank_combinations.
void rank_run(int n);

// One line of the ranking file for combination k: rank, signs, figure, then the figures of its own map
// (skewness, kurtosis, negative share, min/max, Sigma-2 consistency, extension; "-" for a figure that
// does not exist), then the sizes of the extended sets and the flips of their refinement, one per e_min.
void format_ranking_line(int k, char *buf, int size);

// Shows the best ten distinct maps in the message area, and where the true signs ranked when a signs
// file gives them (answers_file), then writes ranking.out_N (N the lowest number whose file does not
// exist; never over a file) at once: a head naming the data file, the date, the chosen reflections and
// the true signs' rank, then every combination, best first. Says where, or why it could not.
void report_ranking(int n);
