// The window's fixed texts, the message area (wrapping, scrolling, redraw, the learning line) and the fatal path.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <algorithm>         // for std::count
#include <string>            // for std::string
#include <vector>            // for std::vector
#include "core/state.h"      // for text, HEIGHT, transWidth
#include "display/gl/gl.h"   // for gl_record, GlCall
#include "display/screen.h"  // for showline, fatal
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

const char *const welcome[] = {
    "*************************************************", "*                                               *",
    "*         Press h (or H) for help               *", "*                                               *",
    "*************************************************", " "};

// A fresh state and a 1280 x 1024 headless screen with the window open; returns its standard output.
// calls: where to record the drawing of the window step (the only drawing of the set-up).
std::string open_screen(std::vector<GlCall> *calls = nullptr) {
  gl_record(calls);
  testing::internal::CaptureStdout();
  fresh_headless_state();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Screen, WindowLayoutAndWelcomeBox) {
  std::vector<GlCall> calls;
  const std::string out = open_screen(&calls);
  gl_record(nullptr);
  EXPECT_EQ(WIDTH, 1280);
  EXPECT_EQ(HEIGHT, 1024);
  EXPECT_FLOAT_EQ(transWidth, static_cast<float>(1280 / 2.8));
  EXPECT_FLOAT_EQ(Xtrans, transWidth * 0.5f);
  EXPECT_FLOAT_EQ(Ytrans, Xtrans + 100);

  std::string expected_out;
  for (const char *l : welcome) expected_out += std::string(l) + "\n";
  EXPECT_EQ(out, expected_out);
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(text[19 + i], welcome[i]);

  // Title, control bar and the title's underline, all in the text colour, before the welcome box.
  ASSERT_GE(calls.size(), 6u);
  bool title = false, bar = false, underline = false;
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    const GlCall &c = calls[i], &next = calls[i + 1];
    if (c.op == GlOp::Cmov && next.op == GlOp::Text && next.text == "Tavelin's machine")
      title = c.x == 10 && c.y == 1024 - 17 && next.colour == COLOUR_TEXT;
    if (c.op == GlOp::Cmov && next.op == GlOp::Text && next.text == "++REFL--  ++MAP--  ++CONT--  ++GRID--  PS  CLEAR")
      bar = c.x == 10 && c.y == 5 && next.colour == COLOUR_TEXT;
    if (c.op == GlOp::Move && next.op == GlOp::Draw)
      underline = c.x == 9 && c.y == 1024 - 21 && next.x == 171 && next.y == 1024 - 21 && next.colour == COLOUR_TEXT;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(bar);
  EXPECT_TRUE(underline);
}

TEST(Screen, ShowlineErasesAndRedrawsEveryRow) {
  open_screen();
  std::vector<GlCall> calls;
  gl_record(&calls);
  testing::internal::CaptureStdout();
  showline("one more line");
  testing::internal::GetCapturedStdout();
  gl_record(nullptr);

  ASSERT_FALSE(calls.empty());
  const GlCall *box = nullptr;
  for (const GlCall &c : calls)
    if (c.op == GlOp::Box) box = &c;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->colour, COLOUR_BACKGROUND);
  EXPECT_EQ(box->x, 0);
  EXPECT_EQ(box->y, 1024 - 415);
  EXPECT_EQ(box->x2, 459);  // the last pixel of a full row: 10 + 50 * 9 - 1, past trunc(1280 / 2.8) = 457
  EXPECT_EQ(box->y2, 1024 - 22);

  // Row i at (10, HEIGHT - 40 - 15 i) in the text colour; the newest at the bottom.
  std::vector<std::pair<float, std::string>> drawn;
  for (size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].op == GlOp::Cmov && calls[i + 1].op == GlOp::Text) {
      EXPECT_EQ(calls[i].x, 10);
      EXPECT_EQ(calls[i + 1].colour, COLOUR_TEXT);
      if (!calls[i + 1].text.empty()) drawn.emplace_back(calls[i].y, calls[i + 1].text);
    }
  ASSERT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn.front(), std::make_pair(1024.0f - 40 - 15 * 18, std::string(welcome[0])));
  EXPECT_EQ(drawn.back(), std::make_pair(1024.0f - 40 - 15 * 24, std::string("one more line")));
}

// A message longer than a row goes on in the rows below it, broken between words where it can be and
// indented by two; standard output receives it whole, on one line.
TEST(Screen, LongMessagesWrapOntoTheNextRows) {
  const std::string forty_nine = "123456789 123456789 123456789 123456789 123456789";
  const struct {
    std::string message;
    std::vector<std::string> rows;
  } cases[] = {
      // The row holds exactly 50 characters: the break falls on the blank after them.
      {"Stored combinations F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 read from p2.in.keys.",
       {"Stored combinations F1 F2 F3 F4 F5 F6 F7 F8 F9 F10", "  F11 F12 read from p2.in.keys."}},
      {forty_nine, {forty_nine}},
      {std::string(50, 'w'), {std::string(50, 'w')}},
      // A word longer than a row is cut where the row ends.
      {std::string(60, 'x'), {std::string(50, 'x'), "  " + std::string(10, 'x')}},
      // The last blank within the row breaks it; the blanks at the break are dropped.
      {forty_nine + "  " + "abc defgh", {forty_nine, "  abc defgh"}},
      {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen",
       {"one two three four five six seven eight nine ten", "  eleven twelve thirteen fourteen fifteen sixteen"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    open_screen();
    testing::internal::CaptureStdout();
    showline(c.message.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message + "\n");
    const int first = TEXT_ROWS - static_cast<int>(c.rows.size());
    EXPECT_STREQ(text[first - 1], welcome[5]);  // the row before the message: the welcome box's end
    for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(std::string(text[first + static_cast<int>(r)]), c.rows[r]);
  }

  // A message far longer than any buffer takes eight rows in the area and goes whole to standard output.
  open_screen();
  const std::string huge(100000, 'x');
  testing::internal::CaptureStdout();
  showline(huge.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), huge + "\n");
  EXPECT_EQ(std::string(text[TEXT_ROWS - 9]), welcome[5]);
  EXPECT_EQ(std::string(text[TEXT_ROWS - 8]), std::string(50, 'x'));
  EXPECT_EQ(std::string(text[TEXT_ROWS - 1]), "  " + std::string(48, 'x'));
}

// FFTW's learning line stands once in the area, however often the grid changes, and says done when the
// plan is in place; standard output keeps every line.
TEST(Screen, OneLearningLineThenDone) {
  const std::string learning = "FFTW is learning how to do FFTs ...";
  open_screen();
  testing::internal::CaptureStdout();
  showline("Grid for FFT will be 64 64 along h and k.");
  showline(learning.c_str());
  show_learning_done();
  EXPECT_EQ(std::string(text[24]), learning + " done.");
  showline("Grid for FFT will be 80 80 along h and k.");
  showline(learning.c_str());
  showline("Patterson shown.");
  showline("Grid for FFT will be 96 96 along h and k.");
  showline(learning.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7);
  int learning_rows = 0;
  for (int i = 0; i < TEXT_ROWS; ++i) learning_rows += std::string(text[i]).rfind("FFTW is learning", 0) == 0;
  EXPECT_EQ(learning_rows, 1);
  // The rows in order, the dropped lines closed up: the welcome box's end, then the grid lines.
  EXPECT_STREQ(text[19], welcome[5]);
  EXPECT_STREQ(text[20], "Grid for FFT will be 64 64 along h and k.");
  EXPECT_STREQ(text[21], "Grid for FFT will be 80 80 along h and k.");
  EXPECT_STREQ(text[22], "Patterson shown.");
  EXPECT_STREQ(text[23], "Grid for FFT will be 96 96 along h and k.");
  EXPECT_STREQ(text[24], learning.c_str());
  show_learning_done();
  EXPECT_EQ(std::string(text[24]), learning + " done.");
  show_learning_done();  // once done it stays as it is
  EXPECT_EQ(std::string(text[24]), learning + " done.");
}

// Each row is erased whole when the area scrolls: a full row drawn and then pushed out leaves no pixel.
TEST(Screen, FullRowsLeaveNoMarksWhenTheyScrollAway) {
  open_screen();
  testing::internal::CaptureStdout();
  const std::string full(50, 'W');
  showline(full.c_str());
  int right_edge = 0;  // the full row reaches x 458 and 459
  for (int y = 1024 - 415; y <= 1024 - 22; ++y) right_edge += gl_pixel(458, y) == COLOUR_TEXT || gl_pixel(459, y) == COLOUR_TEXT;
  EXPECT_GT(right_edge, 0);
  for (int i = 0; i < 25; ++i) showline("");
  testing::internal::GetCapturedStdout();
  int marks = 0;
  for (int y = 1024 - 415; y <= 1024 - 22; ++y)
    for (int x = 0; x < 467; ++x) marks += gl_pixel(x, y) != COLOUR_BACKGROUND;
  EXPECT_EQ(marks, 0);
}

TEST(Screen, TwentySixthLinePushesTheFirstOut) {
  open_screen();
  testing::internal::CaptureStdout();
  for (int i = 1; i <= 19; ++i) showline(("line " + std::to_string(i)).c_str());
  EXPECT_STREQ(text[0], welcome[0]);
  showline("line 20");  // the 26th line since start-up
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(text[0], welcome[1]);
  EXPECT_STREQ(text[24], "line 20");
  EXPECT_STREQ(text[18], "line 14");
}

TEST(ScreenDeathTest, FatalShowsTheMessageAndEndsWithStatusOne) {
  open_screen();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fatal("Something is wrong. Aborting.");
      },
      testing::ExitedWithCode(1), "^Something is wrong. Aborting.\n$");
}
