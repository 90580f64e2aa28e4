// Entry point of tavelin-exercise: an exercise for Tavelin's Machine made from a crystal structure.
#include "core/fail.h"          // for fail
#include "exercise/exercise.h"  // for run_exercise

int main(int argc, char **argv) {
  const std::string problem = run_exercise(argc, argv);
  if (!problem.empty()) fail(problem.c_str());
  return 0;
}
