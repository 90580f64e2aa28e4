// Fuzz target: a structure file for tavelin-exercise (gemmi's small-molecule CIF and mmCIF readers and our
// checks); a small structure that is accepted is made into an exercise of the zone that the input's size
// picks, at 2 A.
#include <cmath>                 // for std::isfinite
#include <cstddef>               // for size_t
#include <cstdint>               // for uint8_t
#include <cstdlib>               // for abort
#include <string>                // for std::string
#include "exercise/exercise.h"   // for make_exercise, ExerciseRequest, Exercise
#include "exercise/structure.h"  // for parse_structure, Crystal

namespace {
Crystal crystal;
Exercise exercise;
constexpr size_t SMALL = 64;  // atoms in the cell of a structure made into an exercise: keeps each input quick
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = "input.cif";
  const std::string problem = parse_structure(reinterpret_cast<const char *>(data), size, name, &crystal);
  if (!problem.empty()) return 0;
  // An accepted structure: a space group, and sites that can scatter.
  if (!crystal.group || crystal.structure.sites.empty()) std::abort();
  if (crystal.structure.sites.size() * (crystal.structure.cell.images.size() + 1) > SMALL) return 0;
  ExerciseRequest request;
  request.structure = name;
  request.zone = static_cast<Zone>(size % 3 + 1);
  request.d_min = 2.0;
  if (!make_exercise(crystal, request, &exercise).empty()) return 0;
  for (const ExerciseReflection &r : exercise.reflections)
    if (!std::isfinite(r.F) || !std::isfinite(r.F_obs) || !(r.sigma > 0)) std::abort();
  return 0;
}
