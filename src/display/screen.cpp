// The window, the fixed texts, the scrolling message area and the help pages.
#include "display/screen.h"
#include <algorithm>           // for std::max, std::min
#include <cstdio>              // for printf, fflush
#include <cstring>             // for memcpy, memmove, memset, strlen
#include "core/state.h"        // for WIDTH, HEIGHT, transWidth, Xtrans, Ytrans, text_scale, SCALE_PS, text, ...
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

const char *const permutation_page[] = {
    "*************************************************",
    "* You have entered the permutation mode :       *",
    "*                                               *",
    "* Select the reflections to be systematically   *",
    "* permuted by clicking the middle mouse button  *",
    "* on them. Finish by pressing the space bar     *",
    "* again. You will then be asked to chose        *",
    "* between a non-stop display of all maps, or a  *",
    "* one-by-one examination of the permutations.   *",
    "* In the one-by-one mode you can mark the maps  *",
    "* you see as `good' or `bad'. When all maps have*",
    "* been examined, you will be shown a table of   *",
    "* phases for all `good' and `bad' maps to help  *",
    "* you decide on putatively correct phase        *",
    "* combinations.                                 *",
    "*                                               *",
    "* NEW : Use keys F1-F12 to store `promising'    *",
    "*       phase combinations (which you can later *",
    "*       restore by pressing the same key).      *",
    "*************************************************",
};

const char *const help_page_1[] = {
    "*************************************************",
    "* Press  <ESC>  to exit the program             *",
    "* Press <SPACE> to enter/exit permutation mode  *",
    "* Left   mouse button to make a reflection (+)  *",
    "* Right  mouse button to make a reflection (-)  *",
    "* Middle mouse button to un-phase a reflection  *",
    "* Use ++REFL-- to adjust the size of reflections*",
    "* Use ++MAP--  to zoom in/out the map           *",
    "* Use ++CONT-- to increase/decrease contours    *",
    "* Use ++GRID-- to change grid size for FFT      *",
    "* Use PS       to write out postscript & the    *",
    "*              current phase set.               *",
    "* Use CLEAR    to discard all phase assignments *",
    "*                                               *",
    "* To change the first contour level, change the *",
    "* value of F000 by clicking on it.              *",
    "*                                               *",
    "* While zooming is active, move the map using   *",
    "* the arrow keys.                               *",
    "*************************************************",
    " ",
    " ",
    "Press the <SPACE> key for the next help page ",
};

const char *const help_page_2[] = {
    "*************************************************",
    "* Use keys F1-F12 to store and restore phase    *",
    "* combinations.                                 *",
    "*                                               *",
    "* Click with the left mouse button on the map to*",
    "* get the fractional coordinates corresponding  *",
    "* to the current cursor position.               *",
    "*                                               *",
    "* While seeing the Patterson function, click the*",
    "* middle mouse button to form the Sum Patterson *",
    "* superposition function corresponding to the   *",
    "* current cursor position.                      *",
    "* Use the right mouse button to form the Minimum*",
    "* Patterson superposition function.             *",
    "*************************************************",
    " ",
};

// The keys added to the program, shown under page 2: the two fill the message area together.
const char *const more_keys_page[] = {
    "*** More keys ***********************************",
    "* U / Y   undo / redo a change of signs or F000 *",
    "* Shift+F1-F12 store over a filled F key        *",
    "* L       the last session's signs, else the    *",
    "*         newest phased.out_N (L again to take) *",
    "* I       name the reflection under the cursor  *",
    "* T       sign hints on / off                   *",
    "* A, D, W peaks / shading on, off / window_N.png*",
    "*************************************************",
};
static_assert(sizeof help_page_2 / sizeof *help_page_2 + sizeof more_keys_page / sizeof *more_keys_page <= TEXT_ROWS,
              "page 2 and the added keys show together");

// The message area's rows, newest at the bottom.
void draw_message_rows() {
  const int s = text_scale;
  for (int i = 0; i < TEXT_ROWS; ++i) {
    cmov2(10 * s, HEIGHT - 40 * s - 15 * s * i);
    charstr(text[i]);
  }
}

// The message area's side of showline.
void show_in_message_area(const char *message) {
  const int s = text_scale;
  color(COLOUR_BACKGROUND);
  // A full row of 50 characters of 9 pixels from x 10 ends at x 459, past transWidth on a 1280 screen:
  // the erase reaches it, short of the map panel.
  const long row_end = (10 + 9 * (TEXT_COLS - 1)) * s - 1;
  const long right = std::min(std::max(static_cast<long>(transWidth), row_end), static_cast<long>(transWidth + 10) - 1);
  sboxfi(0, HEIGHT - 415 * s, right, HEIGHT - 22 * s);
  color(COLOUR_TEXT);

  std::printf("%s\n", message);
  std::fflush(stdout);

  std::memmove(text[0], text[1], sizeof text[0] * (TEXT_ROWS - 1));
  char *newest = text[TEXT_ROWS - 1];
  std::memset(newest, 0, TEXT_COLS);
  // The area shows at most the first 50 characters of a message.
  const size_t length = std::strlen(message);
  std::memcpy(newest, message, length < TEXT_COLS ? length : TEXT_COLS);
  newest[TEXT_COLS - 1] = '\0';
  draw_message_rows();
}

template <size_t N>
void show_lines(const char *const (&lines)[N]) {
  for (const char *l : lines) showline(l);
}

}  // namespace

void lay_out(int width, int height) {
  WIDTH = width;
  HEIGHT = height;
  // Text and lines grow by a whole number on large screens, so the bitmap font stays crisp.
  const int by_width = width / REFERENCE_WIDTH, by_height = height / REFERENCE_HEIGHT;
  text_scale = std::max(1, std::min(by_width, by_height));
  const int s = text_scale;
  // The left column is five fourteenths of the width, but never narrower than the message text and
  // the control bar need.
  const double column = WIDTH / 2.8, least = REFERENCE_WIDTH / 2.8 * s;
  transWidth = static_cast<float>(column >= least ? column : least);
  lattice_bottom = static_cast<float>(20 * s);
  lattice_top = static_cast<float>(HEIGHT - 425 * s);
  if (lattice_top < lattice_bottom + 1) lattice_top = lattice_bottom + 1;  // a screen too low for the panel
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
  cmov2(10 * s, HEIGHT - 17 * s);
  charstr("Tavelin's machine");
  cmov2(10 * s, 5 * s);
  charstr("++REFL--  ++MAP--  ++CONT--  ++GRID--  PS  CLEAR");
  move2(9 * s, HEIGHT - 21 * s);
  draw2(171 * s, HEIGHT - 21 * s);
  draw_message_rows();
}

void open_window() {
  const long screen_width = getgdesc(GD_XPMAX), screen_height = getgdesc(GD_YPMAX);
  foreground();
  noborder();
  prefsize(screen_width, screen_height);
  prefposition(0, screen_width, 0, screen_height);
  const long window = winopen("Tavelin's Machine");
  if (window == -1) fail("No more windows available ? Aborting.\n");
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

void showhelp() {
  if (COLLECTING_PERM) {
    show_lines(permutation_page);
    return;
  }
  show_lines(help_page_1);
  gl_wait_press({SPACEKEY});
  gl_wait_until([] { return getbutton(SPACEKEY) == 0; });
  show_lines(help_page_2);
  show_lines(more_keys_page);
}
