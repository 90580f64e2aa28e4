// Extending a few chosen signs to the strong reflections by Sigma-2, refining them on the E-map and
// scoring that map: the figure that ranks the combinations of a permutation run.
#pragma once
#include <functional>    // for std::function
#include <vector>        // for std::vector
#include "core/state.h"  // for ExtendedFigures, EXTEND_LEVELS

// The working sets, largest first: reflections with |E| at least this large join the chosen ones.
constexpr float EXTEND_E_MIN[EXTEND_LEVELS] = {0.8f, 1.0f, 1.2f};
constexpr int EXTEND_CYCLES = 6;      // parallel Sigma-2 cycles from x = 0
// x = tanh(c |E| t). So small that x stays in proportion to its evidence: a sign that the chosen
// reflections imply directly outweighs one that rests on other extended signs.
constexpr float EXTEND_C = 0.001f;
constexpr int REFINE_PASSES = 3;      // greedy passes over the free signs at most
// Weak reflections (not in the set, |E| below WEAK_E) check the refinement: the Sigma-2 sum P_g of a
// weak reflection g over the set should be small; beyond WEAK_Z times its spread for random signs it
// costs WEAK_COST times the mean share of one member in the sum of rho^2, per spread.
constexpr float WEAK_E = 0.2f;
constexpr float WEAK_Z = 2.0f;
constexpr float WEAK_COST = 1.0f;
constexpr int EXTEND_GRID = 48;       // E-map points along each cell edge at least
constexpr int EXTEND_DETAIL = 4;      // and at least this many per unit of the largest index
constexpr int EXTEND_MAX_SET = 160;   // members of the largest working set at most, strongest first
constexpr int EXTEND_MAX_GRID = 96;   // E-map points along an edge at most

// The working sets of one run and everything that does not depend on the combination: which
// reflections, their fixed signs, their Sigma-2 pairs, and their E-map terms on the points of one
// symmetric unit of the cell.
struct WorkingSet {
  int size = 0;                  // members of the largest set; each smaller set is a prefix of it
  int level_size[EXTEND_LEVELS];  // members of the set at each e_min
  std::vector<int> u;            // member: the reflection as read
  std::vector<float> e;          // member: |E|
  std::vector<int> place;        // member: the chosen place whose sign it takes, -1 for none
  std::vector<signed char> sign;  // member: the sign factor of that place's record, or the fixed sign
                                  // (+1, -1) of a member signed outside the run or held for the origin;
                                  // 0 for a free member
  std::vector<signed char> held;  // member: 1 when held at (+) to fix the origin
  // Sigma-2 pairs of member i: pair_start[i] .. pair_start[i + 1], those of level L up to pair_end[L][i].
  std::vector<int> pair_start, pair_end[EXTEND_LEVELS];
  std::vector<int> pair_a, pair_b;  // the two partners (members)
  std::vector<float> pair_w;        // sign factor times |E_a E_b|
  int grid = 0;                     // E-map points along each edge of the cell
  int points = 0;                   // points of the symmetric unit, padded to a multiple of 8 with zero weight
  std::vector<float> root_weight;   // point: root of the number of cell points it stands for
  std::vector<float> basis;         // member i, point p at [i * points + p]: root_weight |E| of the member's
                                    // term (all its copies and mates) of the E-map
  // Weak reflections g and their Sigma-2 sums P_g = sum of w s_a s_b over the terms (g, a, b, w): pairs
  // of members a <= b whose points (copies and mates) add up to g, w the sign factors times |E_a E_b|
  // summed over such points. A term belongs to level L when both members do.
  int weak = 0;                                  // weak reflections with at least one term
  std::vector<int> term_g, term_a, term_b;       // term: weak reflection and its two members
  std::vector<float> term_w;                     // term: its weight
  std::vector<float> weak_scale[EXTEND_LEVELS];  // weak reflection: 1 / root of the sum of w^2 over the
                                                 // terms of level L (its spread for random signs), 0 for none
  // The terms of member i with another member, inc_start[i] .. inc_start[i + 1], sorted by g.
  std::vector<int> inc_start;
  std::vector<int> inc_g, inc_other;             // weak reflection, the other member
  std::vector<float> inc_w;                      // the term's weight
};

// Builds the working sets for the chosen records permuted[0 .. nof_places - 1] of the table as it is:
// reflections signed outside the run keep their signs.
void build_working_set(const int *places, int nof_places, WorkingSet *ws);

// Sign (+1, -1) member i starts with in combination k (bit i of k set: place i is (-)); 0 when free.
int start_sign(const WorkingSet &ws, int i, int k);

// Per-thread room for one combination.
struct ExtendScratch {
  std::vector<float> x, next;      // member: tanh estimate of its sign, and the next cycle's
  std::vector<signed char> s;      // member: sign after the extension and the refinement
  std::vector<float> rho;          // point: root_weight times the E-map
  std::vector<float> weak_sum;     // weak reflection: P_g of the signs in s
};

// Sigma-2 extension of combination k on level L: cycles parallel cycles of x_h = tanh(c |E_h| t_h)
// from x = 0 (the starting signs fixed), t_h = sum over h's pairs of w x_a x_b; leaves x in scratch.
void sigma2_cycles(const WorkingSet &ws, int level, int k, int cycles, ExtendScratch *scratch);

// The E-map of the signs in scratch->s on level L into scratch->rho, then greedy passes over the free
// members that keep each flip lowering the negative share and the weak reflections' cost together:
// sum of rho^2 where rho < 0, plus WEAK_COST (sum of rho^2) / (members) times the sum over the weak
// reflections of max(|P_g| / spread_g - WEAK_Z, 0). Returns the flips kept.
int refine_on_emap(const WorkingSet &ws, int level, int k, ExtendScratch *scratch);

// Negative share (sum of rho^2 where rho < 0 over sum of rho^2) and entropy (sum p ln p, p the
// positive part of rho as a share of its sum) of the map in scratch->rho, over the whole cell.
void emap_scores(const WorkingSet &ws, const ExtendScratch &scratch, float *negative, float *entropy);

// Extension, refinement and scores of combination k at every level (figure left 0).
void extend_combination(const WorkingSet &ws, int k, ExtendScratch *scratch, ExtendedFigures *out);

// Told now and then, on the calling thread, how many of the combinations are done; false stops the work.
using ExtendProgress = std::function<bool(int done, int count)>;

// extend_combination for the count combinations listed, on two threads, into out[k] for each listed k;
// then each one's figure: the sum of its six scores (-negative and entropy at each level), each
// standardised over the combinations listed. False when go_on stopped it (the figures are then unset).
bool extend_combinations(const WorkingSet &ws, const int *combinations, int count, ExtendedFigures *out,
                         const ExtendProgress &go_on = nullptr);
