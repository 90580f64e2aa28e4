// Writes what the ranking of a run sees, as two phase lists that the program reads back: the signs of
// the best combination of the N strongest reflections, and the same signs extended by Sigma-2 and
// refined on the E-map (the largest working set). The README's picture of the two maps is made from them.
// Usage: extended_signs DATA.in N CHOSEN.phases EXTENDED.phases
#include <cmath>                    // for fabs
#include <cstdio>                   // for FILE, fopen, fprintf, fclose
#include <cstdlib>                  // for atoi
#include <vector>                   // for std::vector
#include "core/state.h"             // for refl, permuted, NOF_PERMUTED, ranking_order
#include "fourier/extend/extend.h"  // for WorkingSet, build_working_set, sigma2_cycles, refine_on_emap
#include "strongest_run.h"          // for rank_strongest

// The members 0 .. count-1 of the working set with the given signs, as phase list lines.
static bool write_list(const char *name, const WorkingSet &ws, const std::vector<signed char> &signs, int count) {
  FILE *f = std::fopen(name, "w");
  if (!f) return false;
  for (int i = 0; i < count; ++i) {
    const Reflection &r = refl[ws.u[i]];
    std::fprintf(f, " % 4d  % 4d    % 12.3f  % 8.2f   % 7.2f\n", static_cast<int>(r.h), static_cast<int>(r.k),
                 std::fabs(static_cast<double>(r.F)), static_cast<double>(r.sigF), signs[i] < 0 ? 180.0 : 0.0);
  }
  return std::fclose(f) == 0;
}

int main(int argc, char **argv) {
  const int chosen = argc == 5 ? std::atoi(argv[2]) : 0;
  if (chosen < 2 || chosen > MAX_PERMUTED) {
    std::fprintf(stderr, "Usage: %s DATA.in N CHOSEN.phases EXTENDED.phases  (N from 2 to %d)\n", argv[0], MAX_PERMUTED);
    return 1;
  }
  rank_strongest(argv[1], chosen);
  const int best = ranking_order[0];

  WorkingSet ws;
  build_working_set(permuted, NOF_PERMUTED, &ws);
  ExtendScratch scratch;
  sigma2_cycles(ws, 0, best, EXTEND_CYCLES, &scratch);
  std::vector<signed char> start(ws.size);
  scratch.s.resize(ws.level_size[0]);
  for (int i = 0; i < ws.size; ++i) start[i] = static_cast<signed char>(start_sign(ws, i, best));
  for (int i = 0; i < ws.level_size[0]; ++i) scratch.s[i] = scratch.x[i] < 0 ? -1 : 1;
  refine_on_emap(ws, 0, best, &scratch);
  int places = 0;
  while (places < ws.size && ws.place[places] >= 0) ++places;
  if (!write_list(argv[3], ws, start, places) || !write_list(argv[4], ws, scratch.s, ws.level_size[0])) {
    std::fprintf(stderr, "%s: cannot write the phase lists\n", argv[0]);
    return 1;
  }
  return 0;
}
