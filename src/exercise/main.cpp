// Entry point of tavelin-exercise: an exercise for Tavelin's Machine made from a crystal structure.
#include <csignal>              // for signal, SIGXFSZ, SIG_IGN
#include "core/fail.h"          // for fail
#include "core/leave.h"         // for catch_leave_signals
#include "exercise/exercise.h"  // for run_exercise

int main(int argc, char **argv) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails (EFBIG) and is reported, not fatal
  catch_leave_signals();     // SIGINT and SIGTERM end it between steps, with no file half-written
  const std::string problem = run_exercise(argc, argv);
  if (!problem.empty()) fail(problem.c_str());
  return 0;
}
