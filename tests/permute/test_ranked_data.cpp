// The ranking of a permutation run on the bundled examples and the benchmark sets, through the code
// the run calls (rank_run) without the maps: where do the true signs of the strongest reflections rank?
#include <gtest/gtest.h>
#include <algorithm>                   // for std::stable_sort
#include <cstdio>                      // for printf, snprintf
#include <ostream>                     // for std::ostream
#include <string>                      // for std::string
#include <vector>                      // for std::vector
#include "core/geometry.h"             // for compute_geometry
#include "core/planegroups.h"          // for fill_group_table, expand_to_p1
#include "core/reader.h"               // for read_reflection_file
#include "core/state.h"                // for refl, permuted, NOF_PERMUTED, ranking_rank, ranking_order, perm_extended
#include "e2e/test_interact_helpers.h"  // for true_signs
#include "fourier/figures.h"           // for normalise_amplitudes
#include "fourier/grid.h"              // for index_maxima
#include "permute/ranking.h"           // for rank_run, tie_masks
#include "support/run.h"               // for source_path, data_path

namespace {

struct RankCase {
  const char *name;  // examples/NAME or tests/data/NAME, .in and .signs
  bool example;
  int chosen;        // the strongest reflections (by |F|) permuted
};

// How a case is named in the test's parameter.
void PrintTo(const RankCase &c, std::ostream *out) { *out << c.name << ", " << c.chosen << " strongest"; }

std::string case_name(const testing::TestParamInfo<RankCase> &info) {
  return std::string(info.param.name) + "_" + std::to_string(info.param.chosen);
}

// Start-up's reading of the data (without a window or a plan), the run of the strongest reflections
// ranked as a run ranks them; returns the rank of the true signs, with the best lines in top.
int rank_of_true_signs(const RankCase &c, std::string *top) {
  const std::string base = c.example ? source_path(std::string("examples/") + c.name) : data_path(c.name);
  init_state();
  fill_group_table();
  read_reflection_file((base + ".in").c_str(), false);
  expand_to_p1();
  index_maxima();
  compute_geometry();
  normalise_amplitudes();
  const auto signs = true_signs(base + ".signs");
  std::vector<int> order;
  for (int u = 0; u < nof_refl_unique; ++u) order.push_back(u);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return refl[a].F > refl[b].F; });
  NOF_PERMUTED = c.chosen;
  int truth = 0;
  for (int i = 0; i < c.chosen; ++i) {
    permuted[i] = order[i];
    if (signs.at({static_cast<int>(refl[order[i]].h), static_cast<int>(refl[order[i]].k)}) < 0) truth |= 1 << i;
  }
  const int n = 1 << c.chosen;
  rank_run(n);
  *top = "";
  for (int i = 0; i < 8; ++i) {
    const int k = ranking_order[i];
    char text[64];
    std::snprintf(text, sizeof text, "%4d %7.2f%s\n", ranking_rank[k], perm_extended[k].figure,
                  k == truth ? "  true signs" : "");
    *top += text;
  }
  return ranking_rank[truth];
}

class RankedData : public testing::TestWithParam<RankCase> {};

TEST_P(RankedData, TrueSignsRankFirst) {
  std::string top;
  const int rank = rank_of_true_signs(GetParam(), &top);
  EXPECT_EQ(rank, 1) << "best:\n" << top;
}

INSTANTIATE_TEST_SUITE_P(
    ExamplesAndBenchmarkSets, RankedData,
    testing::Values(RankCase{"p2", true, 10}, RankCase{"p2", true, 12}, RankCase{"pgg", true, 10},
                    RankCase{"pgg", true, 12}, RankCase{"p6", true, 10}, RankCase{"p6", true, 12},
                    RankCase{"p4g_g64", false, 10}, RankCase{"p4g_g64", false, 12},
                    RankCase{"p6m_g256", false, 10}, RankCase{"p6m_g256", false, 12},
                    RankCase{"p2_g64", false, 10}, RankCase{"p2_g64", false, 12}),
    case_name);

// The sets of 300 and 3000 point atoms, where the true signs do not come first (see the README, "What it
// achieved"): run with --gtest_also_run_disabled_tests to see their ranks.
class RankedDataNotFirst : public testing::TestWithParam<RankCase> {};

TEST_P(RankedDataNotFirst, DISABLED_RankOfTheTrueSigns) {
  std::string top;
  const int rank = rank_of_true_signs(GetParam(), &top);
  std::printf("%s, %d strongest: true signs ranked %d\n%s", GetParam().name, GetParam().chosen, rank, top.c_str());
}

INSTANTIATE_TEST_SUITE_P(BenchmarkSets, RankedDataNotFirst,
                         testing::Values(RankCase{"p2_g256", false, 10}, RankCase{"p2_g256", false, 12},
                                         RankCase{"p2_g1024", false, 10}, RankCase{"p2_g1024", false, 12}),
                         case_name);

}  // namespace
