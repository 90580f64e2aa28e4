// The one way the program ends at the user's word: ESC, the window's close button, SIGINT and SIGTERM.
#pragma once

// Ends the program with status 1, the window closed. Everything the user asks to leave by comes here,
// at a point where nothing is half done; main installs it as the way out of core/leave.h.
[[noreturn]] void leave();
