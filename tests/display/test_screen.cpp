// The window's fixed texts, the message area (truncation, scrolling, redraw) and the fatal path.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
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

TEST(Screen, AreaShowsFiftyCharactersStandardOutputAll) {
  open_screen();
  const std::string sixty = "123456789 123456789 123456789 123456789 123456789 123456789 ";
  const std::string forty_nine = sixty.substr(0, 49);
  testing::internal::CaptureStdout();
  showline(sixty.c_str());
  showline(forty_nine.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), sixty + "\n" + forty_nine + "\n");
  EXPECT_EQ(std::string(text[23]), sixty.substr(0, 50));
  EXPECT_EQ(std::string(text[24]), forty_nine);

  // A message far longer than any buffer is cut in the area and passed whole to standard output.
  const std::string huge(100000, 'x');
  testing::internal::CaptureStdout();
  showline(huge.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), huge + "\n");
  EXPECT_EQ(std::string(text[24]), huge.substr(0, 50));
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
