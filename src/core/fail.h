// The one way the program ends on a failure, and the screen through which core reports.
#pragma once

// Writes text (when not null) to standard output, flushes it and ends the program with status.
// Every fatal exit of every layer comes here.
[[noreturn]] [[gnu::cold]] void fail(const char *text, int status = 1);

// What core needs from the screen; the display layer connects it when the window opens.
struct ScreenInterface {
  void (*showline)(const char *message);  // a line in the message area, echoed on standard output
  void (*pause)(unsigned seconds);        // a pause that leaves the window alive
};
void connect_screen(const ScreenInterface &screen);

// Appends one line to the message area (only to standard output while no window is open).
void showline(const char *message);

// Shows message in the message area, pauses three seconds and ends the program with status 1.
// Before the window is open the message goes to standard output and the program ends at once. After a
// request to leave (core/leave.h) the program leaves instead, without the message.
[[noreturn]] [[gnu::cold]] void fatal(const char *message);
