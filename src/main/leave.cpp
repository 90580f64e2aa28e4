// The one way the program ends at the user's word: ESC, the window's close button, SIGINT and SIGTERM.
#include "main/leave.h"
#include <cstdio>           // for fflush
#include <unistd.h>         // for _exit
#include "interact/keys_file.h"  // for keep_session
#include "output/output.h"       // for pages_finish
#include "core/sanitizers.h"    // for TAVELIN_ASAN
#ifdef TAVELIN_ASAN
#include <sanitizer/lsan_interface.h>  // for __lsan_do_leak_check
#endif

void leave() {
  pages_finish(true);  // pages asked for are not lost: those being made are finished and written
  keep_session();  // the signs on the screen, for the next session
  std::fflush(stdout);
  // Nothing is left to release that the system does not take back (the display server closes the window
  // with the connection), so neither the window system's shutdown nor a destructor runs: together they
  // take a good part of a second (freeing the heap page by page, while a child that plans in the
  // background shares the pages, copies each one), and leaving must be prompt. Sanitizer builds still
  // look for leaks first.
#ifdef TAVELIN_ASAN
  __lsan_do_leak_check();
#endif
  _exit(1);
}
