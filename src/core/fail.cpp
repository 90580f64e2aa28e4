// The one way the program ends on a failure, and the screen through which core reports.
#include "core/fail.h"
#include <cstdio>   // for fputs, printf, fflush
#include <cstdlib>  // for exit
#include "core/leave.h"  // for leave_if_asked

namespace {
ScreenInterface screen{};  // empty until the window is open
}

void fail(const char *text, int status) {
  if (text) std::fputs(text, stdout);
  std::fflush(stdout);
  std::exit(status);
}

void connect_screen(const ScreenInterface &s) { screen = s; }

void showline(const char *message) {
  if (screen.showline) {
    screen.showline(message);
    return;
  }
  std::printf("%s\n", message);
  std::fflush(stdout);
}

void fatal(const char *message) {
  // After a request to leave, a wait for input that it cut short is no failure of the input: the
  // program leaves, as asked.
  leave_if_asked();
  showline(message);
  if (screen.pause) screen.pause(3);
  fail(nullptr);
}
