// Pieces of the graphics layer shared between its own files (not for the rest of the program).
#pragma once
#include <cstdio>  // for FILE
#include <string>  // for std::string

namespace gl_detail {

// The polled state of every button and key (indexed by device code) and the cursor in window pixels.
struct Devices {
  unsigned char down[256];
  int x, y;
};

// Writes the message on standard output and ends the program with status 1.
[[noreturn]] void fatal(const std::string &message);

// The start and the framebuffer (gl.cpp).
void ensure_started();   // gl_start, unless the layer has started
bool window_face();      // the layer draws for a window (open or not), not headless
bool picture_changed();  // drawn since the picture was last shown
// Shows the framebuffer in the window: only when something was drawn since the last time, unless forced.
void present(bool force);

// The window's colours: red, green, blue of each of the 256 colour indices.
const unsigned char (*palette())[3];

// Writes the picture (bottom row first) into f as an 8-bit palette PNG, top row first; false on failure.
bool write_png(FILE *f, const unsigned char *framebuffer, int width, int height);

// The 9x15 font: 15 rows, top first, bit c set where column c (0..8) is ink; nullptr outside 32..126.
const unsigned short *glyph_rows(unsigned char c);

// The devices and the press queue (gl_press.cpp). Device changes that the window's events and the
// script make; a press is also queued.
Devices &devices();
void reset_devices();  // nothing down, no press waiting
void press(Devices &devices, int device);
void release(Devices &devices, int device);
bool queued(int device);  // a press of the device waits to be taken

// The clocks and poll points (gl_clock.cpp).
void reset_clocks();  // the clocks at 0, nothing shown yet, no resize pending
void request_resize(int width, int height);

// The input script. script_try_parse gives back the message of the first bad line (and loads nothing);
// script_parse fails through fatal() with that message.
bool script_try_parse(const std::string &name, const std::string &text, std::string *error);
void script_parse(const std::string &name, const std::string &text);
void script_load(const std::string &path);
bool script_active();
void script_clear();
// One poll point of the script at script time now: changes the devices as the script says.
void script_step(Devices &devices, long now);
// While a "hold" step keeps a device down: true, with the script time at which it is let go.
bool script_holding(long *end);
// Lets the held device go (its time is up).
void script_end_hold(Devices &devices);

// The SDL window.
bool window_video_init();  // false when no display can be reached
bool window_desktop_size(int *width, int *height);
bool window_create(const char *title, int x, int y, int width, int height, int *got_width, int *got_height);
void window_origin(int height, long *x, long *y);  // lower-left corner in screen pixels, origin lower left
// Shows the picture: the pixels changed since the last showing, or all of them when whole.
void window_show(const unsigned char *framebuffer, int width, int height, bool whole);
// Handles pending window events; turns presses, releases, wheel notches and the cursor into device
// changes unless devices is nullptr (a script drives them). Waits up to wait_ms for the first event.
void window_poll(Devices *devices, int height, int wait_ms);
long window_ticks();  // milliseconds since the video system started
void window_close();

// The page face (gl_page.cpp), which stands in for the SDL window when TAVELIN_PAGE names its pipes.
bool page_face();
void page_desktop_size(int *width, int *height);
void page_create(int width, int height, int *got_width, int *got_height);
void page_show(const unsigned char *framebuffer, int width, int height);
void page_poll(Devices *devices, int height, int wait_ms);
long page_ticks();

}  // namespace gl_detail
