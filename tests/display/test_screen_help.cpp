// The help pages: the permutation page, and page 1 turned to page 2 (with the added keys) by a press and release of SPACE.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <string>            // for std::string
#include "core/state.h"      // for text, COLLECTING_PERM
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

}  // namespace

TEST(Help, PageTwoFollowsOnlyAfterSpaceIsPressedAndReleased) {
  open_screen();
  const std::string dir = make_temp_dir("help");
  gl_script_text("wait 5\nsnapshot " + dir + "/waiting.png\npress SPACEKEY\nwait 5\nsnapshot " + dir +
                 "/held.png\nrelease SPACEKEY\n");
  testing::internal::CaptureStdout();
  showhelp();
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());

  ASSERT_EQ(lines.size(), 23u + 16u + 9u);
  EXPECT_EQ(lines[0], "*************************************************");
  EXPECT_EQ(lines[1], "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(lines[22], "Press the <SPACE> key for the next help page ");
  EXPECT_EQ(lines[24], "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(lines[32], "* middle mouse button to form the Sum Patterson *");
  EXPECT_EQ(lines[38], " ");
  EXPECT_EQ(lines[40], "* U / Y   undo / redo a change of signs or F000 *");
  EXPECT_EQ(lines[46], "* A, D, W peaks / shading on, off / window_N.png*");
  for (const std::string &l : lines) EXPECT_LE(l.size(), 49u) << l;
  // Page 2 and the added keys fill the area: page 2's first line in the top row, the box's end in the last.
  EXPECT_STREQ(text[0], "*************************************************");
  EXPECT_STREQ(text[1], "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_STREQ(text[24], "*************************************************");

  // Before the release the area still ends with the paging prompt, in the bottom row.
  for (const char *name : {"/waiting.png", "/held.png"}) {
    const Snapshot s = read_snapshot(dir + name);
    ASSERT_EQ(s.width, 1280) << name;
    EXPECT_GT(row_pixels(s, 24), 100) << name;  // "Press the <SPACE> key ..."
    EXPECT_EQ(row_pixels(s, 23), 0) << name;    // " "
  }
}

TEST(Help, PermutationPageNeedsNoSpace) {
  open_screen();
  COLLECTING_PERM = 1;
  gl_script_text("");
  testing::internal::CaptureStdout();
  showhelp();
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[1], "* You have entered the permutation mode :       *");
  EXPECT_EQ(lines[10], "* you see as `good' or `bad'. When all maps have*");
  EXPECT_EQ(lines[16], "* NEW : Use keys F1-F12 to store `promising'    *");
  EXPECT_EQ(lines[19], "*************************************************");
  for (const std::string &l : lines) EXPECT_EQ(l.size(), 49u) << l;
}
