// The graphics layer: colour-index drawing into one framebuffer and polled input, in four faces
// (an SDL2 window, a browser page in the window's place, a headless framebuffer driven by an input
// script, a recorder of drawing calls). Its rooms: the start, faces and drawing (gl.cpp), the devices
// and the press queue (gl_press.cpp), the clocks and poll points (gl_clock.cpp).
#pragma once
#include <cstdio>            // for FILE
#include <initializer_list>  // for std::initializer_list
#include <string>            // for std::string
#include <vector>            // for std::vector

// getgdesc queries.
constexpr long GD_XPMAX = 0;  // screen width in pixels
constexpr long GD_YPMAX = 1;  // screen height in pixels

// Valuators.
constexpr int MOUSEX = 266;
constexpr int MOUSEY = 267;

// Buttons and keys.
constexpr int LEFTMOUSE = 103;
constexpr int MIDDLEMOUSE = 102;
constexpr int RIGHTMOUSE = 101;
constexpr int ESCKEY = 7;
constexpr int HKEY = 27;
constexpr int SPACEKEY = 83;
constexpr int LEFTARROWKEY = 73;
constexpr int DOWNARROWKEY = 74;
constexpr int RIGHTARROWKEY = 80;
constexpr int UPARROWKEY = 81;
constexpr int F1KEY = 146;  // F1KEY + n - 1 is the key Fn, n = 1..12
constexpr int F12KEY = 157;
constexpr int RKEY = 24;
constexpr int GKEY = 26;
constexpr int BKEY = 36;
constexpr int MKEY = 44;
// The mouse wheel: one press per notch, at the cursor; never held down.
constexpr int WHEELUP = 200;    // turned away from the user
constexpr int WHEELDOWN = 201;  // turned towards the user
constexpr int RIGHTSHIFTKEY = 4;
constexpr int LEFTSHIFTKEY = 5;
constexpr int YKEY = 32;
constexpr int UKEY = 33;
constexpr int IKEY = 38;
constexpr int LKEY = 43;
constexpr int TKEY = 25;
constexpr int OKEY = 40;
constexpr int AKEY = 11;
constexpr int WKEY = 16;
constexpr int DKEY = 18;
constexpr int KKEY = 35;
constexpr int QUESTIONKEY = 202;  // '?', whichever keys make it
constexpr int OTHERKEY = 203;     // any key the program does not use (neither a modifier nor a lock)

// Colour indices.
constexpr int COLOUR_BACKGROUND = 96;
constexpr int COLOUR_TEXT = 173;
constexpr int COLOUR_AXES = 88;
constexpr int COLOUR_PLUS = 90;
constexpr int COLOUR_MINUS = 227;
constexpr int COLOUR_LOW_CONTOUR = 217;
constexpr int COLOUR_LABEL = 138;
constexpr int COLOUR_PEAK = 100;  // the marks and numbers of the map's peaks
constexpr int COLOUR_CHOSEN = 110;  // the rings and numbers of the reflections chosen for permutation
// The shading ramp under the contours: shade s (1 .. SHADES - 1) of a value below zero is colour
// COLOUR_SHADE_NEGATIVE + s, of a value above zero COLOUR_SHADE_POSITIVE + s (indices 17..47 and
// 49..79); shade 0 is the background itself.
constexpr int SHADES = 32;
constexpr int COLOUR_SHADE_NEGATIVE = 16;
constexpr int COLOUR_SHADE_POSITIVE = 48;

// --- The operations the program draws and reads through ---
long getgdesc(long what);
void foreground();
void noborder();
void prefsize(long width, long height);
void prefposition(long x1, long x2, long y1, long y2);
long winopen(const char *title);
void winset(long window);
void getviewport(short *left, short *right, short *bottom, short *top);
void getorigin(long *x, long *y);
void gsync();
void viewport(short left, short right, short bottom, short top);
void clear();
void color(int index);
void cmov2(float x, float y);
void charstr(const char *s);
void move2(float x, float y);
void draw2(float x, float y);
void pnt2(float x, float y);
void circfs(short x, short y, short radius);
void sboxfi(long x1, long y1, long x2, long y2);
// Sets the n pixels from window pixel (x, y) rightward to the given colour indices (clipped).
void gl_pixels(int x, int y, const unsigned char *indices, int n);
// Makes the framebuffer width x height, cleared to colour 0, for a new layout.
void gl_resize(int width, int height);
// Whole-number scale of text (9 x 15 pixel cells times scale) and of line and point widths.
void gl_set_scale(int scale);

// --- Devices and presses ---
long getbutton(int device);
long getvaluator(int valuator);
struct GlPress {
  int device;  // button, key or wheel code
  int x, y;    // cursor in window pixels when it happened
};
// The oldest press not yet taken, left in place; false when there is none.
bool gl_peek_press(GlPress *press);
// Takes the oldest press not yet taken; false when there is none.
bool gl_next_press(GlPress *press);
// Takes the oldest press of one of the devices, dropping the presses of other devices made before it;
// 0 when there is none, else its device.
int gl_take_press(std::initializer_list<int> devices);
// Waits until one of the devices is pressed and takes that press (as gl_take_press); returns its device.
int gl_wait_press(std::initializer_list<int> devices);
// True while any button or key is down.
bool gl_any_down();

// --- Poll points, clocks and pauses ---
// Device state changes only at a poll point. In the window every press of a button or key, however
// short, is also kept as a press (with the cursor where it happened) until taken; in a headless run the
// input script stands in for the user, one change per poll point.

// A poll point that does not wait: reads what came in and shows the picture (at most about 60 times a
// second, so that a run of maps is not held up by showing each one).
void gl_poll();
// A poll point that waits (showing the picture first) until something comes in or the clock reaches
// until_ms (no limit when negative). In a headless run it is one step of the script, or the rest of a
// held device's time.
void gl_wait_input(long until_ms);
// Waits, poll point by poll point, until done() holds; done() is tested before each wait.
template <class Done>
void gl_wait_until(Done done) {
  while (!done()) gl_wait_input(-1);
}
// Shows the picture inside a long computation (what was drawn, at most every 0.1 s whatever a showing
// costs, so that progress is seen), without stepping a script; gl_look takes the window's events.
void gl_show();
// A look inside a long computation: takes the window's events (a close, presses) without showing the
// picture or stepping a script, at most every 20 ms, and leaves when leaving has been asked for.
void gl_look();
// gl_look without the leaving, for a computation that must first stop its other threads: the caller
// looks at leave_asked() and leaves when they have stopped.
void gl_glance();
// Milliseconds since the layer started: real time in a window, script time in a headless run (which
// passes only while a scripted device is held and during pauses).
long gl_clock();
// A pause of the program: shows the window first; in a window an ESC press (left to be taken) ends it
// early. In a headless run it takes script time only.
void gl_pause(unsigned seconds);

// The window's new size is handed to this function at the next poll point after a resize (the
// headless script's "resize W H" does the same); the program lays itself out again there.
void gl_on_resize(void (*relayout)(int width, int height));
// Milliseconds for a hover's rest: real time in a window, 10 per poll point when headless, so that a
// scripted run rests for a known time.
long gl_time_ms();

// --- Drawing by strips of columns, several threads at once ---
// Each thread draws into its own strip of pixel columns [x_begin, x_end) with its own colour;
// a line or point sets exactly the pixels that move2/draw2 or pnt2 would set, less those
// outside the strip. Strips that do not overlap may be drawn at the same time; nothing is recorded.
struct GlStrip {
  int x_begin, x_end;
  unsigned char colour;
};
void gl_strip_color(GlStrip *strip, int index);
// count lines in order, four floats each: x0, y0, x1, y1.
void gl_strip_lines(const GlStrip &strip, const float *ends, int count);
void gl_strip_point(const GlStrip &strip, float x, float y);
// Marks the picture as changed after drawing by strips.
void gl_strips_drawn();
// Whether drawing calls are being recorded (then they must go through the ordinary calls).
bool gl_recording();
// The whole-number scale of lines set by gl_set_scale (strips draw unscaled lines: above 1, draw whole).
int gl_scale();

// --- Framebuffer access, for snapshots and tests ---
int gl_width();
int gl_height();
// Colour index at window pixel (x, y), origin lower left; -1 outside the framebuffer.
int gl_pixel(int x, int y);
// Writes the framebuffer as a PNG in the window's colours; false when the file cannot be written.
bool gl_write_png(const char *path);
// The same into an open file; false when the PNG cannot be made (a write error shows in the file).
bool gl_write_png_file(FILE *f);

// --- Recorder, for unit tests ---
enum class GlOp { Color, Move, Draw, Point, Cmov, Text, Circle, Box, Clear, Pixels };
struct GlCall {
  GlOp op;
  float x = 0, y = 0;    // Move, Draw, Point, Cmov; Circle centre; Box first corner; first of Pixels
  float x2 = 0, y2 = 0;  // Box second corner; Circle radius in x2; count of Pixels in x2
  int colour = 0;        // Color: the index; every call: the colour current at the call
  std::string text;      // Text
};
// Starts (with a vector) or stops (nullptr) recording every drawing call.
void gl_record(std::vector<GlCall> *calls);

// --- Start and faces ---
// True when the window face has no display to reach: neither DISPLAY nor WAYLAND_DISPLAY (nor a video
// driver named in SDL_VIDEODRIVER, nor a browser page's pipes in TAVELIN_PAGE) is set and the run is not
// headless.
bool gl_no_display();
// True while the program draws into a window that a person sees (not headless, not a recorder).
bool gl_in_window();
// Sets up a headless framebuffer of the given size without reading the environment, for unit tests.
// Its devices then follow an empty input script: ESC goes down and up at alternate poll points.
void gl_init_headless(int width, int height);
// Drives the devices from the given script text (the language of TAVELIN_SCRIPT files), for tests.
void gl_script_text(const std::string &text);
// Starts the layer afresh from TAVELIN_HEADLESS, TAVELIN_SCREEN and TAVELIN_SCRIPT; the first operation
// does this by itself.
void gl_start();
