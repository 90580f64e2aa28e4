// Leaving at the user's word (ESC, the window's close button, SIGINT, SIGTERM): the request and the one way out.
#pragma once

// Installs the handlers of SIGINT and SIGTERM, which only ask the program to leave. The first thing
// the program does, so that a signal at any moment ends it as ESC does (status 1).
void catch_leave_signals();

// The way out, installed by the program's top layer (main's leave()); without one, leaving ends the
// process with status 1.
void set_leave(void (*leave)());

// Asks the program to leave at its next point where nothing is half done.
void ask_to_leave();
bool leave_asked();

// Leaves now: through the installed way out.
[[noreturn]] void leave_now();
// Leaves when leaving has been asked for: at every poll point and inside long computations.
void leave_if_asked();
