// The help pages: the permutation page, page 1 turned to page 2 (with the added keys) by a press and release of
// SPACE, and the press that closes a page.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <iterator>          // for std::begin, std::end
#include <string>            // for std::string
#include <vector>            // for std::vector
#include "core/state.h"      // for text, COLLECTING_PERM, message_rows
#include "display/gl/gl.h"   // for gl_script_text
#include "display/screen.h"  // for showhelp
#include "support/fresh_state.h"  // for fresh_headless_state
#include "support/run.h"     // for make_temp_dir, read_snapshot, split_lines

namespace {

// Start-up's state with the window open, its welcome box kept off the test's output.
void open_screen() {
  testing::internal::CaptureStdout();
  fresh_headless_state();
  testing::internal::GetCapturedStdout();
}

// Pixels of the text colour in message-area row i.
int row_pixels(const Snapshot &s, int i) {
  const int y = 1024 - 40 - 15 * i;
  return s.count(COLOUR_TEXT, 10, y - 3, 460, y + 11);
}

// The message area's rows as they stand.
std::vector<std::string> area() { return std::vector<std::string>(std::begin(text), std::end(text)); }

// Every line of a page: a border, or text between "* " and " *" in 49 characters; the page ends with how
// to close it.
void expect_page_lines(const std::vector<std::string> &lines, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const std::string &l = lines[i];
    if (l.empty() || l[0] != '*') continue;
    EXPECT_EQ(l.size(), 49u) << l;
    if (l.find_first_not_of('*') == std::string::npos || l.rfind("*** ", 0) == 0) continue;
    EXPECT_EQ(l.substr(0, 2), "* ") << l;
    EXPECT_EQ(l.substr(l.size() - 2), " *") << l;
  }
  EXPECT_EQ(lines[to - 1], "ESC or any key closes this page");
}

}  // namespace

TEST(Help, PageTwoFollowsOnlyAfterSpaceIsPressedAndReleased) {
  open_screen();
  const std::vector<std::string> before = area();
  const std::string dir = make_temp_dir("help");
  gl_script_text("wait 5\nsnapshot " + dir + "/waiting.png\npress SPACEKEY\nwait 5\nsnapshot " + dir +
                 "/held.png\nrelease SPACEKEY\nwait 5\nsnapshot " + dir + "/page2.png\nkey ESCKEY\n");
  testing::internal::CaptureStdout();
  showhelp();
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());

  ASSERT_EQ(lines.size(), 24u + 25u);
  EXPECT_EQ(lines[0], "*************************************************");
  EXPECT_EQ(lines[1], "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(lines[10], "* Use PS       to write the PostScript, PDF and *");
  EXPECT_EQ(lines[22], "Press the <SPACE> key for the next help page ");
  EXPECT_EQ(lines[25], "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(lines[33], "* the middle mouse button to form the Sum       *");
  EXPECT_EQ(lines[39], "* U / Y        undo / redo signs or F(000)      *");
  EXPECT_EQ(lines[40], "* Shift+F1-F12 store over a filled F key        *");
  expect_page_lines(lines, 0, 24);
  expect_page_lines(lines, 24, 49);
  // Closed by ESC, which is taken: the area is as it was, and nothing is left for the event loop.
  EXPECT_EQ(area(), before);
  GlPress left;
  EXPECT_FALSE(gl_next_press(&left));

  // Before the release the area still ends with page 1's last two lines; then page 2 fills all 25 rows.
  for (const char *name : {"/waiting.png", "/held.png"}) {
    const Snapshot s = read_snapshot(dir + name);
    ASSERT_EQ(s.width, 1280) << name;
    EXPECT_GT(row_pixels(s, 24), 100) << name;  // "ESC or any key closes this page"
    EXPECT_GT(row_pixels(s, 23), 100) << name;  // "Press the <SPACE> key ..."
    EXPECT_EQ(row_pixels(s, 22), 0) << name;    // " "
  }
  const Snapshot page2 = read_snapshot(dir + "/page2.png");
  for (int row : {0, 1, 23, 24}) EXPECT_GT(row_pixels(page2, row), 100) << row;
}

// The press that closes a page: ESC is taken and does nothing else; any other press is left for the event
// loop to act on. On page 1, page 2 and the permutation page alike, and the area is given back.
TEST(Help, EscOnlyClosesAPageAnyOtherPressClosesItAndActs) {
  const struct {
    const char *name;
    bool permutation;
    const char *turn;  // what comes before the closing press: page 2 is reached by SPACE
    const char *press;
    int device;  // the press left for the event loop, 0 for none
    size_t lines;
  } cases[] = {
      {"ESC on page 1", false, "", "key ESCKEY\n", 0, 24},
      {"click on page 1", false, "", "click LEFTMOUSE 300 400\n", LEFTMOUSE, 24},
      {"F3 on page 1", false, "", "key F3KEY\n", F1KEY + 2, 24},
      {"ESC on page 2", false, "key SPACEKEY\nwait 3\n", "key ESCKEY\n", 0, 49},
      {"H on page 2", false, "key SPACEKEY\nwait 3\n", "key HKEY\n", HKEY, 49},
      {"ESC on the permutation page", true, "", "key ESCKEY\n", 0, 21},
      {"click on the permutation page", true, "", "click MIDDLEMOUSE 200 300\n", MIDDLEMOUSE, 21},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    open_screen();
    COLLECTING_PERM = c.permutation;
    const std::vector<std::string> before = area();
    gl_script_text(std::string("wait 3\n") + c.turn + c.press);
    testing::internal::CaptureStdout();
    showhelp();
    const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(area(), before);
    GlPress left;
    EXPECT_EQ(gl_next_press(&left), c.device != 0);
    if (c.device) {
      EXPECT_EQ(left.device, c.device);
    }
  }
}

TEST(Help, PermutationPageNeedsNoSpace) {
  open_screen();
  COLLECTING_PERM = 1;
  gl_script_text("key ESCKEY\n");
  testing::internal::CaptureStdout();
  showhelp();
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[1], "* You have entered the permutation mode :       *");
  EXPECT_EQ(lines[6], "* again. You will then be asked to choose       *");
  EXPECT_EQ(lines[10], "* you see as `good' or `bad'. When all maps     *");
  EXPECT_EQ(lines[16], "* NEW : Use keys F1-F12 to store `promising'    *");
  EXPECT_EQ(lines[19], "*************************************************");
  expect_page_lines(lines, 0, 21);
}

// On a low screen (15 message rows at 800 x 600) a page takes all 25 rows, over the top of the lattice
// panel, and what it covered there is back when it closes.
TEST(Help, OnALowScreenAPageShowsWholeAndGivesThePanelBack) {
  testing::internal::CaptureStdout();
  fresh_headless_state(800, 600);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(message_rows, 15);
  // Something of the lattice panel's in the band below the area's 15 rows (rows 15 to 24: y 600 - 265 and
  // below, down to 600 - 415).
  color(COLOUR_PLUS);
  sboxfi(20, 200, 440, 330);
  std::vector<int> before;
  for (int y = 150; y < 600; ++y)
    for (int x = 0; x < 470; ++x) before.push_back(gl_pixel(x, y));
  const std::string dir = make_temp_dir("help_low");
  gl_script_text("wait 3\nsnapshot " + dir + "/open.png\nkey ESCKEY\n");
  testing::internal::CaptureStdout();
  showhelp();
  testing::internal::GetCapturedStdout();

  // Open: page 1's 24 lines in rows 1 to 24, its top border in row 1 (y 600 - 55), its end in row 24.
  const Snapshot open = read_snapshot(dir + "/open.png");
  ASSERT_EQ(open.height, 600);
  auto row_ink = [&](int i) {
    const int y = 600 - 40 - 15 * i;
    return open.count(COLOUR_TEXT, 10, y - 3, 460, y + 11);
  };
  EXPECT_GT(row_ink(1), 100);
  EXPECT_GT(row_ink(24), 100);
  EXPECT_EQ(open.count(COLOUR_PLUS, 0, 600 - 415, 470, 600), 0);  // the panel's top is under the page
  // Closed: every pixel as before, and the area back to its 15 rows.
  std::vector<int> after;
  for (int y = 150; y < 600; ++y)
    for (int x = 0; x < 470; ++x) after.push_back(gl_pixel(x, y));
  EXPECT_EQ(after, before);
  EXPECT_EQ(message_rows, 15);
}
