// Leaving at the user's word: a signal only asks, the way out runs where the program looks, and a failure
// that follows a request to leave is no failure.
#include <gtest/gtest.h>
#include <csignal>       // for raise, SIGINT, SIGTERM
#include <cstdio>        // for printf, fflush
#include <unistd.h>      // for _exit, dup2
#include "core/fail.h"   // for fatal
#include "core/leave.h"  // for catch_leave_signals, set_leave, ask_to_leave, leave_asked, leave_if_asked

namespace {

// A way out that says so and ends with a status of its own, so that a test sees it was taken.
[[noreturn]] void way_out() {
  std::printf("way out\n");
  std::fflush(stdout);
  _exit(7);
}

// In a death test's child: what the program writes on standard output goes where the test reads it.
void output_to_stderr() { dup2(2, 1); }

TEST(LeaveDeathTest, ASignalOnlyAsksAndTheWayOutRunsWhereTheProgramLooks) {
  for (int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          output_to_stderr();
          catch_leave_signals();
          set_leave(way_out);
          leave_if_asked();  // nothing asked yet: goes on
          std::raise(signal);
          std::printf("still here, asked %d\n", leave_asked());
          std::fflush(stdout);
          leave_if_asked();
          _exit(0);
        },
        ::testing::ExitedWithCode(7), "^still here, asked 1\nway out\n$")
        << signal;
  }
}

TEST(LeaveDeathTest, AFailureAfterARequestToLeaveLeavesWithoutItsMessage) {
  EXPECT_EXIT(
      {
        output_to_stderr();
        set_leave(way_out);
        ask_to_leave();
        fatal("Unrecognised zone selection. Abort.");
      },
      ::testing::ExitedWithCode(7), "^way out\n$");
  // Without a way out installed, leaving is status 1.
  EXPECT_EXIT(
      {
        ask_to_leave();
        leave_if_asked();
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
