// The window, the fixed texts, the scrolling message area and the help pages.
#include "display/screen.h"
#include <algorithm>           // for min, max
#include <cstdio>              // for printf, fflush
#include <cstring>             // for memcpy, memmove, memset, strlen
#include "core/state.h"        // for WIDTH, HEIGHT, transWidth, Xtrans, Ytrans, SCALE_PS, text, COLLECTING_PERM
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

// The message area's side of showline.
void show_in_message_area(const char *message) {
  color(COLOUR_BACKGROUND);
  // A full row of 50 characters of 9 pixels from x 10 ends at x 459, past transWidth on a 1280 screen:
  // the erase reaches it, short of the map panel.
  const long row_end = 10 + 9 * (TEXT_COLS - 1) - 1;
  const long right = std::min(std::max(static_cast<long>(transWidth), row_end), static_cast<long>(transWidth + 10) - 1);
  sboxfi(0, HEIGHT - 415, right, HEIGHT - 22);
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

  for (int i = 0; i < TEXT_ROWS; ++i) {
    cmov2(10, HEIGHT - 40 - 15 * i);
    charstr(text[i]);
  }
}

template <size_t N>
void show_lines(const char *const (&lines)[N]) {
  for (const char *l : lines) showline(l);
}

}  // namespace

void open_window() {
  WIDTH = static_cast<int>(getgdesc(GD_XPMAX));
  HEIGHT = static_cast<int>(getgdesc(GD_YPMAX));
  transWidth = static_cast<float>(WIDTH / 2.8);
  Xtrans = transWidth * 0.5f;
  Ytrans = Xtrans + 100;
  SCALE_PS = static_cast<float>(535.0 / HEIGHT);  // the page is as tall as the screen is high

  foreground();
  noborder();
  prefsize(WIDTH, HEIGHT);
  prefposition(0, WIDTH, 0, HEIGHT);
  const long window = winopen("Tavelin's Machine");
  if (window == -1) fail("No more windows available ? Aborting.\n");
  winset(window);
  short left = 0, right = 0, bottom = 0, top = 0;
  getviewport(&left, &right, &bottom, &top);
  getorigin(&window_origin_x, &window_origin_y);
  if (left != 0 || right != WIDTH || bottom != 0 || top != HEIGHT) fail("Can't open a screen-wide window. Aborting.\n");

  gsync();
  color(COLOUR_BACKGROUND);
  clear();
  viewport(left, right, bottom, top);
  connect_screen({show_in_message_area, gl_pause});

  color(COLOUR_TEXT);
  cmov2(10, HEIGHT - 17);
  charstr("Tavelin's machine");
  cmov2(10, 5);
  charstr("++REFL--  ++MAP--  ++CONT--  ++GRID--  PS  CLEAR");
  move2(9, HEIGHT - 21);
  draw2(171, HEIGHT - 21);

  show_lines(welcome_box);
}

void showhelp() {
  if (COLLECTING_PERM) {
    show_lines(permutation_page);
    return;
  }
  show_lines(help_page_1);
  gl_wait_until([] { return getbutton(SPACEKEY) != 0; });
  gl_wait_until([] { return getbutton(SPACEKEY) == 0; });
  show_lines(help_page_2);
}
