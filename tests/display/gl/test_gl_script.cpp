// Tests of the graphics layer's input script, its start from the environment and its window face.
#include <gtest/gtest.h>    // for TEST, EXPECT_EXIT
#include <cstdlib>          // for setenv, unsetenv, std::exit
#include <filesystem>       // for std::filesystem::exists
#include <string>           // for std::string
#include <unistd.h>         // for dup2, chdir
#include "display/gl/gl.h"  // for the layer
#include "support/run.h"    // for make_temp_dir, write_file, read_snapshot

namespace {

// The layer's fatal messages go to standard output; a death test matches standard error.
#define STDOUT_TO_STDERR() dup2(2, 1)

// A death test's pattern matching the text as it stands.
std::string literal(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

struct BadLine {
  const char *script;
  const char *message;
};

TEST(ScriptDeathTest, BadLinesStopWithTheLineNumberAndTheLine) {
  const BadLine cases[] = {
      {"move 1 2\njump 3\n", "line 2: unknown command \"jump\": \"jump 3\""},
      {"# comment\n\npress FOOKEY\n", "line 3: unknown device \"FOOKEY\": \"press FOOKEY\""},
      {"press\n", "line 1: missing argument to press"},
      {"click LEFTMOUSE 10\n", "line 1: missing argument to click"},
      {"move 1 2 3\n", "line 1: too many arguments to move"},
      {"move 1 y\n", "line 1: y must be a whole number"},
      {"move -1 2\n", "line 1: x must be a whole number"},
      {"move 1.5 2\n", "line 1: x must be a whole number"},
      {"move 1 40000\n", "line 1: y 40000 is out of range"},
      {"wait 99999999999999999999\n", "line 1: the count must be a whole number"},
      {"wait\n", "line 1: missing argument to wait"},
      {"key f1key\n", "line 1: unknown device \"f1key\""},
      {"snapshot\n", "line 1: missing argument to snapshot"},
      {"wait 1\nkey F13KEY  # no such key\n", "line 2: unknown device \"F13KEY\": \"key F13KEY  # no such key\""},
      {"hold HKEY\n", "line 1: missing argument to hold"},
      {"hold HKEY -5\n", "line 1: the time must be a whole number"},
      {"resize 0 768\n", "line 1: a window side must be at least 1"},
      {"resize 1366 9000\n", "line 1: the height 9000 is out of range"},
  };
  for (const auto &c : cases) {
    EXPECT_EXIT(
        {
          STDOUT_TO_STDERR();
          gl_init_headless(10, 10);
          gl_script_text(c.script);
        },
        ::testing::ExitedWithCode(1), literal(c.message))
        << c.script;
  }
  EXPECT_EXIT(
      {
        STDOUT_TO_STDERR();
        gl_init_headless(10, 10);
        gl_script_text("wait 1\n" + std::string(1001, 'x') + "\n");
      },
      ::testing::ExitedWithCode(1), literal("line 2: line longer than 1000 characters"));
}

TEST(ScriptDeathTest, TheWholeFileIsCheckedAtStart) {
  const std::string dir = make_temp_dir("gl");
  const std::string path = dir + "/bad.script";
  write_file(path, "key HKEY\nsnapshot early.png\nwait 5\nmove 1\n");
  EXPECT_EXIT(
      {
        STDOUT_TO_STDERR();
        if (chdir(dir.c_str()) != 0) std::exit(3);
        setenv("TAVELIN_HEADLESS", "1", 1);
        setenv("TAVELIN_SCRIPT", path.c_str(), 1);
        unsetenv("TAVELIN_SCREEN");
        gl_start();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), literal("Input script " + path + ", line 4: missing argument"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/early.png"));
  EXPECT_EXIT(
      {
        STDOUT_TO_STDERR();
        setenv("TAVELIN_HEADLESS", "1", 1);
        setenv("TAVELIN_SCRIPT", "/nonexistent/x.script", 1);
        gl_start();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), literal("Cannot read the input script /nonexistent/x.script"));
}

TEST(ScriptDeathTest, MalformedScreenSizeStops) {
  for (const char *screen : {"1280", "1280x", "x1024", "1280x1024x", "0x100", "100x9000", "12 x 10", "-5x10", "axb"}) {
    EXPECT_EXIT(
        {
          STDOUT_TO_STDERR();
          setenv("TAVELIN_HEADLESS", "1", 1);
          setenv("TAVELIN_SCREEN", screen, 1);
          unsetenv("TAVELIN_SCRIPT");
          gl_start();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), literal("TAVELIN_SCREEN must be WIDTHxHEIGHT"))
        << screen;
  }
}

// Starts headless on a 320x200 screen and opens the window: 0 when every query answers as it should.
int headless_start() {
  setenv("TAVELIN_HEADLESS", "1", 1);
  setenv("TAVELIN_SCREEN", "320x200", 1);
  unsetenv("TAVELIN_SCRIPT");
  gl_start();
  bool ok = getgdesc(GD_XPMAX) == 320 && getgdesc(GD_YPMAX) == 200;
  prefsize(320, 200);
  prefposition(0, 320, 0, 200);
  ok = ok && winopen("Tavelin's Machine") != -1;
  short l = -1, r = -1, b = -1, t = -1;
  getviewport(&l, &r, &b, &t);
  long x = -1, y = -1;
  getorigin(&x, &y);
  ok = ok && l == 0 && r == 320 && b == 0 && t == 200 && x == 0 && y == 0;
  return ok && gl_width() == 320 && gl_height() == 200 ? 0 : 2;
}

TEST(ScriptDeathTest, HeadlessStartReadsTheScreenSize) {
  EXPECT_EXIT(std::exit(headless_start()), ::testing::ExitedWithCode(0), "");
}

// State of the devices after each of a number of poll points: one string per poll, e.g. "L5,6 H".
std::vector<std::string> run_polls(const std::string &script, int polls) {
  gl_init_headless(50, 50);
  gl_script_text(script);
  std::vector<std::string> out;
  const struct {
    int device;
    const char *name;
  } shown[] = {{LEFTMOUSE, "L"}, {MIDDLEMOUSE, "M"}, {RIGHTMOUSE, "R"}, {HKEY, "H"}, {ESCKEY, "E"}, {F1KEY + 2, "F3"}};
  for (int i = 0; i < polls; ++i) {
    gl_poll();
    std::string s = std::to_string(getvaluator(MOUSEX)) + "," + std::to_string(getvaluator(MOUSEY));
    for (const auto &d : shown)
      if (getbutton(d.device)) s += std::string(" ") + d.name;
    out.push_back(s);
  }
  return out;
}

using Polls = std::vector<std::string>;

TEST(Script, StepsApplyOnePerPollPoint) {
  // A click and a key are released at the next poll point; state holds in between.
  EXPECT_EQ(run_polls("click LEFTMOUSE 5 6\nkey F3KEY\nmove 7 8\n", 5),
            (Polls{"5,6 L", "5,6", "5,6 F3", "5,6", "7,8"}));
  // wait N: N poll points without change, the first one being the wait's own.
  EXPECT_EQ(run_polls("press HKEY\nwait 3\nrelease HKEY\n", 5), (Polls{"0,0 H", "0,0 H", "0,0 H", "0,0 H", "0,0"}));
  EXPECT_EQ(run_polls("press HKEY\nwait 0\nrelease HKEY\n", 2), (Polls{"0,0 H", "0,0"}));
  // Comments, blank lines and held buttons.
  EXPECT_EQ(run_polls("  # start\n\npress RIGHTMOUSE # hold\npress MIDDLEMOUSE\n  release RIGHTMOUSE\n", 3),
            (Polls{"0,0 R", "0,0 M R", "0,0 M"}));
}

TEST(Script, AfterTheScriptEscGoesDownAndUp) {
  EXPECT_EQ(run_polls("", 4), (Polls{"0,0 E", "0,0", "0,0 E", "0,0"}));
  // A pending click release comes first.
  EXPECT_EQ(run_polls("click MIDDLEMOUSE 1 2\n", 4), (Polls{"1,2 M", "1,2", "1,2 E", "1,2"}));
}

TEST(Script, ReadingDevicesDoesNotAdvanceTheScript) {
  gl_init_headless(50, 50);
  gl_script_text("key HKEY\n");
  gl_poll();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(getbutton(HKEY), 1);
  gl_pause(3600);  // a headless scripted pause takes script time only and is no poll point
  EXPECT_EQ(getbutton(HKEY), 1);
  gl_poll();
  EXPECT_EQ(getbutton(HKEY), 0);
  EXPECT_EQ(getbutton(-1) + getbutton(100000), 0);
}

TEST(Script, EveryPressIsKeptWithItsPlaceUntilTaken) {
  gl_init_headless(50, 50);
  gl_script_text("click LEFTMOUSE 5 6\nclick RIGHTMOUSE 7 8\nkey HKEY\nclick WHEELUP 9 9\npress SPACEKEY\n");
  for (int i = 0; i < 9; ++i) gl_poll();  // two polls for each click and key, one for the press
  GlPress p;
  ASSERT_TRUE(gl_next_press(&p));
  EXPECT_EQ(p.device, LEFTMOUSE);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  // A prompt takes the press of its own keys and drops the ones made before it.
  EXPECT_EQ(gl_take_press({HKEY}), HKEY);
  ASSERT_TRUE(gl_next_press(&p));
  EXPECT_EQ(p.device, WHEELUP);
  EXPECT_EQ(gl_take_press({MKEY}), 0);  // none: the SPACE press stays
  ASSERT_TRUE(gl_next_press(&p));
  EXPECT_EQ(p.device, SPACEKEY);
  EXPECT_FALSE(gl_next_press(&p));
  EXPECT_EQ(getbutton(SPACEKEY), 1);  // held: pressed once, still down
}

// Presses that nothing takes (keys a prompt ignores, wheel notches) fill the queue of 64: the oldest go,
// so that the SPACE or ESC a prompt waits for, pressed after 100 of them, is still seen.
TEST(Script, AFullQueueDropsTheOldestPress) {
  gl_init_headless(50, 50);
  std::string script;
  for (int i = 0; i < 50; ++i) script += "key AKEY\nclick WHEELUP 9 9\n";
  gl_script_text(script + "key SPACEKEY\n");
  for (int i = 0; i < 202; ++i) gl_poll();
  GlPress p;
  ASSERT_TRUE(gl_peek_press(&p));
  EXPECT_EQ(p.device, WHEELUP);  // the 19th notch: the 19 A and 18 notches before it (37 of 101) are gone
  EXPECT_EQ(gl_take_press({SPACEKEY, ESCKEY}), SPACEKEY);
  EXPECT_FALSE(gl_next_press(&p));
}

TEST(Script, HoldKeepsADeviceDownForScriptTime) {
  gl_init_headless(50, 50);
  gl_script_text("hold HKEY 500\nkey BKEY\n");
  gl_poll();
  EXPECT_EQ(getbutton(HKEY), 1);
  const long start = gl_clock();
  gl_poll();  // a poll point that does not wait lets no time pass: still held
  gl_wait_input(start + 200);
  EXPECT_EQ(gl_clock(), start + 200);
  EXPECT_EQ(getbutton(HKEY), 1);
  gl_wait_input(-1);  // the rest of the hold
  EXPECT_EQ(gl_clock(), start + 500);
  EXPECT_EQ(getbutton(HKEY), 0);
  gl_wait_input(-1);
  EXPECT_EQ(getbutton(BKEY), 1);
  GlPress p;
  ASSERT_TRUE(gl_next_press(&p));
  EXPECT_EQ(p.device, HKEY);  // one press for the whole hold
  ASSERT_TRUE(gl_next_press(&p));
  EXPECT_EQ(p.device, BKEY);
}

int resized_w = 0, resized_h = 0;
TEST(Script, AResizeReachesTheProgramAtThePollPoint) {
  gl_init_headless(50, 50);
  gl_on_resize([](int w, int h) {
    resized_w = w;
    resized_h = h;
    gl_resize(w, h);
  });
  gl_script_text("resize 80 60\n");
  gl_poll();
  gl_on_resize(nullptr);
  EXPECT_EQ(resized_w, 80);
  EXPECT_EQ(resized_h, 60);
  EXPECT_EQ(gl_width(), 80);
  EXPECT_EQ(gl_height(), 60);
}

TEST(Script, WaitUntilChecksBeforePolling) {
  gl_init_headless(50, 50);
  gl_script_text("wait 4\npress SPACEKEY\n");
  int polls = 0;
  gl_wait_until([&] { return polls++ > 100 || getbutton(SPACEKEY); });
  EXPECT_EQ(polls, 6);  // checked before poll 1, then after polls 1..5
}

TEST(Script, SnapshotsRunAtThePollPointThatReachesThem) {
  const std::string dir = make_temp_dir("gl");
  const std::string a = dir + "/a.png", b = dir + "/b.png";
  gl_init_headless(20, 10);
  gl_script_text("snapshot " + a + "\nkey HKEY\nwait 2\nsnapshot " + b + "\nmove 1 1\n");
  color(COLOUR_PLUS);
  clear();
  EXPECT_FALSE(std::filesystem::exists(a));
  gl_poll();  // 1: snapshot a, press H
  EXPECT_EQ(getbutton(HKEY), 1);
  color(COLOUR_MINUS);
  clear();
  gl_poll();  // 2: release H
  gl_poll();  // 3: wait 1 of 2
  gl_poll();  // 4: wait 2 of 2
  EXPECT_FALSE(std::filesystem::exists(b));
  color(COLOUR_TEXT);
  clear();
  gl_poll();  // 5: snapshot b, move
  EXPECT_EQ(getvaluator(MOUSEX), 1);
  const Snapshot sa = read_snapshot(a), sb = read_snapshot(b);
  ASSERT_EQ(sa.width, 20);
  ASSERT_EQ(sb.width, 20);
  EXPECT_EQ(sa.count(COLOUR_PLUS, 0, 0, 19, 9), 200);
  EXPECT_EQ(sb.count(COLOUR_TEXT, 0, 0, 19, 9), 200);
}

TEST(ScriptDeathTest, UnwritableSnapshotStops) {
  EXPECT_EXIT(
      {
        STDOUT_TO_STDERR();
        gl_init_headless(10, 10);
        gl_script_text("wait 1\nsnapshot /nonexistent/a.png\n");
        gl_poll();
        gl_poll();
      },
      ::testing::ExitedWithCode(1), literal("line 2: cannot write the snapshot /nonexistent/a.png"));
}

TEST(ScriptDeathTest, ARunStuckAfterTheScriptStops) {
  // A loop waiting for a key the script never presses: 1000 poll points of ESC, then the guard.
  gl_init_headless(10, 10);
  gl_script_text("key HKEY\n");
  for (int i = 0; i < 1002; ++i) gl_poll();  // press, release, then 1000 after the end
  EXPECT_EXIT(
      {
        STDOUT_TO_STDERR();
        gl_poll();
      },
      ::testing::ExitedWithCode(1), literal("Input script (test script) is used up"));
}

// Without any display (and no driver named) there is no screen and no window: 0 when so.
int no_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("TAVELIN_HEADLESS");
  unsetenv("TAVELIN_SCRIPT");
  gl_start();
  const bool ok = getgdesc(GD_XPMAX) == 0 && getgdesc(GD_YPMAX) == 0 && winopen("Tavelin's Machine") == -1;
  return ok ? 0 : 2;
}

TEST(WindowDeathTest, NoDisplayGivesNoWindow) {
  EXPECT_EXIT(std::exit(no_display()), ::testing::ExitedWithCode(0), "");
}

// A window on SDL's dummy driver, which has a desktop and a window surface but no input: 0 when it
// opens at the desktop's size, shows, and polls as nothing pressed.
int dummy_window(const char *script) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("TAVELIN_HEADLESS");
  if (script) setenv("TAVELIN_SCRIPT", script, 1);
  else unsetenv("TAVELIN_SCRIPT");
  gl_start();
  const long w = getgdesc(GD_XPMAX), h = getgdesc(GD_YPMAX);
  prefsize(w, h);
  prefposition(0, w, 0, h);
  bool ok = w > 0 && h > 0 && winopen("Tavelin's Machine") != -1 && gl_width() == w && gl_height() == h;
  short l = -1, r = -1, b = -1, t = -1;
  getviewport(&l, &r, &b, &t);
  ok = ok && l == 0 && r == w && b == 0 && t == h;
  color(COLOUR_TEXT);
  clear();
  cmov2(10, 10);
  charstr("Tavelin");
  gl_poll();
  ok = ok && gl_pixel(0, 0) == COLOUR_TEXT;
  if (script) return ok && getbutton(LEFTMOUSE) && getvaluator(MOUSEX) == 3 && getvaluator(MOUSEY) == 4 ? 0 : 2;
  gl_pause(0);
  gl_poll();
  return ok && getbutton(ESCKEY) == 0 && getbutton(LEFTMOUSE) == 0 ? 0 : 2;
}

TEST(WindowDeathTest, AWindowOnTheDummyDriverShowsAndPolls) {
  EXPECT_EXIT(std::exit(dummy_window(nullptr)), ::testing::ExitedWithCode(0), "");
  // A script drives the devices of a window too.
  const std::string path = make_temp_dir("gl") + "/click.script";
  write_file(path, "click LEFTMOUSE 3 4\n");
  EXPECT_EXIT(std::exit(dummy_window(path.c_str())), ::testing::ExitedWithCode(0), "");
}

}  // namespace
