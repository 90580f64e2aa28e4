// Leaving at the user's word: the flag the signal handlers set and the one way out.
#include "core/leave.h"
#include <csignal>      // for std::sig_atomic_t, sigaction, SIGINT, SIGTERM
#include <cstring>      // for memset
#include "core/fail.h"  // for fail

namespace {
// Kept out of the program's state (core/state.h), which init_state sets afresh: a signal that comes before
// that must not be forgotten.
volatile std::sig_atomic_t asked = 0;  // leaving asked for, by a signal, the close button or Alt+F4
void (*way_out)() = nullptr;           // main's leave()

void on_signal(int) { asked = 1; }
}  // namespace

void catch_leave_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No restart: a wait for input (the window's events, a question on standard input) returns at once,
  // so that the request is seen.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void set_leave(void (*leave)()) { way_out = leave; }

void ask_to_leave() { asked = 1; }

bool leave_asked() { return asked != 0; }

void leave_now() {
  if (way_out) way_out();
  fail(nullptr);
}

void leave_if_asked() {
  if (asked) leave_now();
}
