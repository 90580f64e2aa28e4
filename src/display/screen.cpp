// The window, the fixed texts, the scrolling message area and the help pages.
#include "display/screen.h"
#include <algorithm>           // for std::max, std::min
#include <cstdio>              // for printf, fflush, snprintf
#include <cstdlib>             // for getenv
#include <cstring>             // for memcpy, memmove, memset, strlen, strcmp
#include <fcntl.h>             // for open, O_WRONLY, O_CLOEXEC
#include <string>              // for std::string
#include <unistd.h>            // for dup, dup2, close
#include <vector>              // for std::vector
#include "core/state.h"        // for WIDTH, HEIGHT, transWidth, Xtrans, Ytrans, text_scale, SCALE_PS, text, ...
#include "display/control_bar.h"  // for control_bar_text, CONTROL_BAR_X, CONTROL_BAR_Y
#include "display/header.h"     // for header_rows
#include "display/gl/gl.h"     // for the window and drawing calls

namespace {

const char *const welcome_box[] = {
    "*************************************************",
    "*                                               *",
    "*         Press h (or H) for help               *",
    "*                                               *",
    "*************************************************",
    " ",
};

// Every help page ends with how to close it: the next press closes the page, ESC doing nothing else.
constexpr char CLOSING_LINE[] = "ESC or any key closes this page";

const char *const permutation_page[] = {
    "*************************************************",
    "* You have entered the permutation mode :       *",
    "*                                               *",
    "* Select the reflections to be systematically   *",
    "* permuted by clicking the middle mouse button  *",
    "* on them. Finish by pressing the space bar     *",
    "* again. You will then be asked to choose       *",
    "* between a non-stop display of all maps, or a  *",
    "* one-by-one examination of the permutations.   *",
    "* In the one-by-one mode you can mark the maps  *",
    "* you see as `good' or `bad'. When all maps     *",
    "* have been examined, you will be shown a table *",
    "* of phases for all `good' and `bad' maps to    *",
    "* help you decide on putatively correct phase   *",
    "* combinations.                                 *",
    "*                                               *",
    "* NEW : Use keys F1-F12 to store `promising'    *",
    "*       phase combinations (which you can later *",
    "*       restore by pressing the same key).      *",
    "*************************************************",
    CLOSING_LINE,
};

const char *const help_page_1[] = {
    "*************************************************",
    "* Press  <ESC>  to exit the program             *",
    "* Press <SPACE> to enter/exit permutation mode  *",
    "* Left   mouse button to make a reflection (+)  *",
    "* Right  mouse button to make a reflection (-)  *",
    "* Middle mouse button to un-phase a reflection  *",
    "* Use ++REFL-- to resize the reflection circles *",
    "* Use ++MAP--  to zoom in/out the map           *",
    "* Use ++CONT-- to increase/decrease contours    *",
    "* Use ++GRID-- to change grid size for FFT      *",
    "* Use PS       to write the PostScript, PDF and *",
    "*              SVG pages, the current phase set *",
    "*              and the list of peaks.           *",
    "* Use CLEAR    to discard all phase assignments *",
    "*                                               *",
    "* To change the first contour level, change the *",
    "* value of F000 by clicking on it.              *",
    "*                                               *",
    "* While zooming is active, move the map using   *",
    "* the arrow keys.                               *",
    "*************************************************",
    " ",
    "Press the <SPACE> key for the next help page ",
    CLOSING_LINE,
};

// Page 2 with the keys added to the program under it: the two fill the message area together.
const char *const help_page_2[] = {
    "*************************************************",
    "* Use keys F1-F12 to store and restore phase    *",
    "* combinations.                                 *",
    "*                                               *",
    "* Click with the left mouse button on the map   *",
    "* to get the fractional coordinates             *",
    "* corresponding to the current cursor position. *",
    "*                                               *",
    "* While seeing the Patterson function, click    *",
    "* the middle mouse button to form the Sum       *",
    "* Patterson superposition function              *",
    "* corresponding to the current cursor position. *",
    "* Use the right mouse button to form the        *",
    "* Minimum Patterson superposition function.     *",
    "*** More keys ***********************************",
    "* U / Y        undo / redo signs or F(000)      *",
    "* Shift+F1-F12 store over a filled F key        *",
    "* L            the last session's signs, or the *",
    "*              newest phased.out_N (L again)    *",
    "* I / K        name a reflection / check signs  *",
    "* T            sign hints on / off              *",
    "* A / D        peaks / shading on or off        *",
    "* W            the window as window_N.png       *",
    "*************************************************",
    CLOSING_LINE,
};
static_assert(sizeof help_page_1 / sizeof *help_page_1 <= TEXT_ROWS, "page 1 fits the message area");
static_assert(sizeof help_page_2 / sizeof *help_page_2 <= TEXT_ROWS, "page 2 fits the message area");

// Window y of the bottom of the message area of `rows` rows (below its lowest row's descenders).
int message_area_bottom(int rows) { return HEIGHT - (55 + 15 * (rows - 1)) * text_scale; }

// The message area's rows shown, newest at the bottom.
void draw_message_rows() {
  const int s = text_scale;
  for (int i = 0; i < message_rows; ++i) {
    cmov2(10 * s, HEIGHT - 40 * s - 15 * s * i);
    charstr(text[TEXT_ROWS - message_rows + i]);
  }
}

// The last pixel column the message area's erase reaches: a full row of 50 characters of 9 pixels from
// x 10 ends at x 459, past transWidth on a 1280 screen, and the erase reaches it, short of the map panel.
long message_area_right() {
  const long row_end = (10 + 9 * (TEXT_COLS - 1)) * text_scale - 1;
  return std::min(std::max(static_cast<long>(transWidth), row_end), static_cast<long>(transWidth + 10) - 1);
}

// Erases the message area and draws its rows again.
void redraw_message_area() {
  if (too_small) return;
  color(COLOUR_BACKGROUND);
  sboxfi(0, message_area_bottom(message_rows), message_area_right(), HEIGHT - 22 * text_scale);
  color(COLOUR_TEXT);
  draw_message_rows();
}

// Scrolls the area up one row and puts the n characters of row into the newest.
void push_row(const char *row, size_t n) {
  std::memmove(text[0], text[1], sizeof text[0] * (TEXT_ROWS - 1));
  char *newest = text[TEXT_ROWS - 1];
  std::memset(newest, 0, TEXT_COLS);
  std::memcpy(newest, row, n);
}

// Takes row i out of the area: the older rows move down one, the oldest row becomes empty.
void drop_row(int i) {
  std::memmove(text[1], text[0], sizeof text[0] * static_cast<size_t>(i));
  std::memset(text[0], 0, TEXT_COLS);
}

// The line FFTW's planning shows while it learns: one such line stands in the area, however often the
// grid changes, and it is marked done when the measured plan is in place.
constexpr char LEARNING[] = "FFTW is learning how to do FFTs ...";
constexpr char LEARNT[] = "FFTW is learning how to do FFTs ... done.";
static_assert(sizeof LEARNT <= TEXT_COLS, "the learning line marked done fits a row");

constexpr size_t ROW_CHARS = TEXT_COLS - 1;  // characters a row shows
constexpr int MOST_ROWS = 8;                 // rows one message takes at most; the rest is cut
constexpr size_t INDENT = 2;                 // blanks before each row a message is wrapped onto

// The message area's side of showline: a message longer than a row is wrapped onto the next rows,
// between words where it can be.
void show_in_message_area(const char *message) {
  std::printf("%s\n", message);
  std::fflush(stdout);

  if (std::strcmp(message, LEARNING) == 0) {
    for (int i = TEXT_ROWS - 1; i >= 0;) {
      if (std::strcmp(text[i], LEARNING) == 0 || std::strcmp(text[i], LEARNT) == 0)
        drop_row(i);  // row i now holds the row that was above it
      else
        --i;
    }
  }

  const char *rest = message;
  size_t length = std::strlen(rest);
  for (int row = 0; row < MOST_ROWS; ++row) {
    char wrapped[TEXT_COLS] = {};
    const size_t indent = row ? INDENT : 0, room = ROW_CHARS - indent;
    size_t n = length;
    if (length > room) {
      n = room;
      // The last blank that ends a word within the row breaks it; a word longer than a row is cut.
      for (size_t b = room; b > 0; --b)
        if (rest[b] == ' ') {
          n = b;
          break;
        }
      while (n > 0 && rest[n - 1] == ' ') --n;
      if (n == 0) n = room;
    }
    std::memset(wrapped, ' ', indent);
    std::memcpy(wrapped + indent, rest, n);
    push_row(wrapped, indent + n);
    rest += n;
    length -= n;
    while (length > 0 && *rest == ' ') ++rest, --length;
    if (length == 0) break;
  }
  redraw_message_area();
}

template <size_t N>
void show_lines(const char *const (&lines)[N]) {
  for (const char *l : lines) showline(l);
}

// What a help page covers while it is open: the rows the message area held, and on a low screen, where
// the area shows fewer rows than a page has, the top of the lattice panel, which the area takes over for
// all its rows (its pixels are kept to be put back).
struct Covered {
  char rows[TEXT_ROWS][TEXT_COLS];
  int shown = 0;           // message_rows before the page
  int width = 0, height = 0;  // the layout the kept pixels belong to
  int bottom = 0, top = 0;    // the band taken from the lattice panel: y bottom .. top - 1
  long right = 0;             //   and x 0 .. right
  std::vector<unsigned char> pixels;
} covered;

void keep_rows() {
  std::memcpy(covered.rows, text, sizeof text);
  covered.shown = message_rows;
  covered.pixels.clear();
  if (too_small || message_rows >= TEXT_ROWS) return;
  covered.width = WIDTH;
  covered.height = HEIGHT;
  covered.bottom = message_area_bottom(TEXT_ROWS);
  covered.top = message_area_bottom(message_rows);
  covered.right = message_area_right();
  for (int y = covered.bottom; y < covered.top; ++y)
    for (int x = 0; x <= covered.right; ++x) covered.pixels.push_back(static_cast<unsigned char>(gl_pixel(x, y)));
  message_rows = TEXT_ROWS;
}

void put_back_rows() {
  std::memcpy(text, covered.rows, sizeof text);
  // A new layout while the page was open has drawn everything anew with its own rows.
  const bool same_layout = covered.width == WIDTH && covered.height == HEIGHT && message_rows == TEXT_ROWS;
  if (!covered.pixels.empty() && same_layout) {
    message_rows = covered.shown;
    const int width = static_cast<int>(covered.right) + 1;
    for (int y = covered.bottom; y < covered.top; ++y)
      gl_pixels(0, y, covered.pixels.data() + static_cast<size_t>(y - covered.bottom) * width, width);
  }
  covered.pixels.clear();
  redraw_message_area();
}

// Waits for the next press while a help page is shown; ESC is taken (it closes the page and does
// nothing else), any other press is left in place for whoever reads presses next. Returns its device.
int wait_to_close() {
  GlPress next;
  while (!gl_peek_press(&next)) gl_wait_input(-1);
  if (next.device == ESCKEY) gl_next_press(&next);
  return next.device;
}

}  // namespace

void lay_out(int width, int height) {
  WIDTH = width;
  HEIGHT = height;
  // Text and lines grow by a whole number on large screens, so the bitmap font stays crisp.
  const int by_width = width / REFERENCE_WIDTH, by_height = height / REFERENCE_HEIGHT;
  text_scale = std::max(1, std::min(by_width, by_height));
  const int s = text_scale;
  too_small = WIDTH < LEAST_WIDTH || HEIGHT < LEAST_HEIGHT;
  // The left column is five fourteenths of the width, but never narrower than the message text and
  // the control bar need.
  const double column = WIDTH / 2.8, least = REFERENCE_WIDTH / 2.8 * s;
  transWidth = static_cast<float>(column >= least ? column : least);
  // The lattice panel keeps LEAST_LATTICE pixels of height: on a low screen the message area shows
  // fewer rows (the newest), down to one.
  message_rows = TEXT_ROWS;
  while (message_rows > 1 && message_area_bottom(message_rows) - 10 * s - 20 * s < LEAST_LATTICE) --message_rows;
  lattice_bottom = static_cast<float>(20 * s);
  lattice_top = static_cast<float>(message_area_bottom(message_rows) - 10 * s);
  if (lattice_top < lattice_bottom + 1) lattice_top = lattice_bottom + 1;  // a screen too low for the panel
  header_bottom = static_cast<float>(HEIGHT - (24 + 15 * (header_rows() - 1)) * s);
  Xtrans = transWidth * 0.5f;
  if (WIDTH == REFERENCE_WIDTH && HEIGHT == REFERENCE_HEIGHT)
    Ytrans = Xtrans + 100;
  else
    Ytrans = (lattice_bottom + lattice_top) * 0.5f;
  // The page shows the screen turned a quarter turn: as tall as the screen is high, unless a wide
  // screen would then run off the page's length.
  SCALE_PS = static_cast<float>(std::min(535.0 / HEIGHT, 780.0 / WIDTH));

  gl_set_scale(s);
  gl_resize(WIDTH, HEIGHT);
  color(COLOUR_BACKGROUND);
  clear();
  color(COLOUR_TEXT);
  if (too_small) {
    cmov2(10, HEIGHT / 2);
    charstr("The window is too small: 800 x 600 at least.");
    return;
  }
  cmov2(10 * s, HEIGHT - 17 * s);
  charstr("Tavelin's machine");
  cmov2(CONTROL_BAR_X * s, CONTROL_BAR_Y * s);
  charstr(control_bar_text().c_str());
  move2(9 * s, HEIGHT - 21 * s);
  draw2(171 * s, HEIGHT - 21 * s);
  draw_message_rows();
}

// Standard error while the window is being opened: the libraries below write their own complaints there
// when no display answers (Wayland's about XDG_RUNTIME_DIR after X11's failure), and the program's own
// message says what the user needs. Put back once the attempt is over.
static int quiet_stderr() {
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 2);
    close(null);
  }
  return saved;
}
static void restore_stderr(int saved) {
  if (saved < 0) return;
  dup2(saved, 2);
  close(saved);
}

// The display the window was meant for, as the environment names it.
static std::string display_name() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char *value = std::getenv(name);
    if (value && *value) return std::string(name) + "=" + value;
  }
  return "no display";
}

[[noreturn]] static void no_window(int saved_stderr) {
  restore_stderr(saved_stderr);
  const std::string text = "No more windows available ? Aborting.\nThe display (" + display_name() +
                           ") cannot be opened. To run without one, set TAVELIN_HEADLESS=1 (and TAVELIN_SCRIPT=FILE "
                           "for the input).\n";
  fail(text.c_str());
}

void open_window() {
  const int saved_stderr = quiet_stderr();
  const long screen_width = getgdesc(GD_XPMAX), screen_height = getgdesc(GD_YPMAX);
  foreground();
  noborder();
  prefsize(screen_width, screen_height);
  prefposition(0, screen_width, 0, screen_height);
  const long window = winopen("Tavelin's Machine");
  if (window == -1) no_window(saved_stderr);
  restore_stderr(saved_stderr);
  winset(window);
  short left = 0, right = 0, bottom = 0, top = 0;
  getviewport(&left, &right, &bottom, &top);
  getorigin(&window_origin_x, &window_origin_y);
  if (right - left < 1 || top - bottom < 1) fail("Can't open a screen-wide window. Aborting.\n");

  // Laid out in the window's own pixels, whatever size the window system gave it.
  gsync();
  lay_out(right - left, top - bottom);
  viewport(0, static_cast<short>(WIDTH), 0, static_cast<short>(HEIGHT));
  connect_screen({show_in_message_area, gl_pause});
  show_lines(welcome_box);
}

void show_learning_done() {
  for (int i = TEXT_ROWS - 1; i >= 0; --i)
    if (std::strcmp(text[i], LEARNING) == 0) {
      std::snprintf(text[i], TEXT_COLS, "%s", LEARNT);
      redraw_message_area();
      return;
    }
}

void showhelp() {
  keep_rows();
  if (COLLECTING_PERM) {
    show_lines(permutation_page);
    wait_to_close();
  } else {
    show_lines(help_page_1);
    if (wait_to_close() == SPACEKEY) {
      GlPress space;
      gl_next_press(&space);
      gl_wait_until([] { return getbutton(SPACEKEY) == 0; });
      show_lines(help_page_2);
      wait_to_close();
    }
  }
  put_back_rows();
}
