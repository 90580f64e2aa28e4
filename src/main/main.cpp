// Entry point of Tavelin's Machine: the signals caught first, then the start-up runs into the event loop.
#include "core/leave.h"    // for catch_leave_signals, set_leave
#include "main/leave.h"    // for leave
#include "main/startup.h"  // for startup

int main(int argc, char **argv) {
  catch_leave_signals();
  set_leave(leave);
  startup(argc, argv);
}
