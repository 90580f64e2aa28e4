// The program in a real window under Xvfb: screen-wide, signed by a mouse press, laid out at several sizes, left
// with ESC, the close keys and the signals.
#include <gtest/gtest.h>             // for TEST, GTEST_SKIP
#include <algorithm>                 // for std::stable_sort
#include <chrono>                    // for std::chrono::steady_clock, milliseconds
#include <cmath>                     // for std::fabs, std::hypot
#include <csignal>                   // for kill, SIGKILL, SIGTERM
#include <cstdlib>                   // for std::system
#include <cstring>                   // for std::strncmp
#include <fcntl.h>                   // for open, O_RDWR
#include <filesystem>                // for std::filesystem::copy_file, path, remove_all
#include <poll.h>                    // for poll
#include <string>                    // for std::string
#include <sys/wait.h>                // for waitpid
#include <thread>                    // for std::this_thread::sleep_for
#include <utility>                   // for std::pair
#include <unistd.h>                  // for fork, execve, pipe
#include <vector>                    // for std::vector
#include <cstdio>                    // for std::printf
#include "core/state.h"              // for nof_refl, lattice_bottom, lattice_top, scale_Fs_original, text_scale
#include "display/lattice.h"         // for draw_axes
#include "display/gl/gl.h"           // for COLOUR_BACKGROUND, COLOUR_TEXT, COLOUR_PLUS, COLOUR_PEAK, SHADES
#include "display/gl/gl_internal.h"  // for palette
#include "support/run.h"             // for run_tavelin, make_temp_dir, make_test_home, data_path, source_path, read_snapshot
#include "screen_layout.h"            // for ScreenLayout
#include "test_interact_helpers.h"    // for Layout, PATTERSON, scale_Fs_original

namespace {

using namespace std::chrono_literals;

// A process started in the background: its standard output through a pipe, ended when left running.
struct Background {
  pid_t pid = -1;
  int out = -1;
  std::string text;  // standard output read so far
  int status = -1;   // exit status once ended

  ~Background() {
    stop();
    if (out >= 0) close(out);
    if (in >= 0) close(in);
  }

  // Ends the process if it still runs.
  void stop() {
    if (pid > 0) {
      // Asked first, so that an X server removes its lock file.
      kill(pid, SIGTERM);
      if (!wait_exit(3000ms)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
    }
  }

  int in = -1;  // write end of its standard input, when kept open (see start)

  // Starts args with the environment env in dir (the current one when empty). Its standard input is
  // /dev/null, or with keep_input a pipe that stays open, with nothing written, until the end.
  bool start(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &dir,
             bool keep_input = false) {
    int fds[2], input[2] = {-1, -1};
    if (pipe(fds) != 0 || (keep_input && pipe(input) != 0)) return false;
    std::vector<std::string> a = args, e = env;
    std::vector<char *> argv, envp;
    for (auto &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto &s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(keep_input ? input[0] : null, 0);
      if (keep_input) close(input[1]);
      dup2(fds[1], 1);
      dup2(null, 2);
      close(fds[0]);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    if (keep_input) {
      close(input[0]);
      in = input[1];
    }
    return true;
  }

  // Reads standard output until it holds the text or the time is up; false if not found.
  bool wait_for(const std::string &wanted, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find(wanted) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out < 0) return false;
      pollfd p = {out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t got = read(out, buf, sizeof buf);
      if (got <= 0) {
        close(out);
        out = -1;
      } else {
        text.append(buf, static_cast<size_t>(got));
      }
    }
    return true;
  }

  // Waits for the end of the process; false if it is still running when the time is up.
  bool wait_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      wait_for("\x01never", 50ms);  // keeps the pipe drained
      int ws = 0;
      if (waitpid(pid, &ws, WNOHANG) == pid) {
        status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        pid = -1;
        return true;
      }
    }
    return false;
  }
};

// Our environment without the settings that choose a face or a display, with the given ones added.
std::vector<std::string> environment(const std::vector<std::string> &added) {
  const char *const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "TAVELIN_HEADLESS=",
                                 "TAVELIN_SCRIPT=", "TAVELIN_SCREEN=", "HOME="};
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    bool drop = false;
    for (const char *d : dropped) drop = drop || std::strncmp(*e, d, std::strlen(d)) == 0;
    if (!drop) env.push_back(*e);
  }
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

bool have(const char *tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A screenshot: raw RGB, top row first.
struct Screen {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool empty() const { return rgb.empty(); }
  // Whether it shows the palette colour at window pixel (x, y), origin lower left.
  bool shows(int x, int y, int colour) const {
    const unsigned char *want = gl_detail::palette()[colour];
    const unsigned char *p = &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
    return p[0] == want[0] && p[1] == want[1] && p[2] == want[2];
  }
};

// A private X server of the given screen size, with the tools that drive and photograph it.
struct XServer {
  Background process;
  std::string display;  // e.g. ":3"
  std::string failure;  // why it did not start; empty once it runs
  int width = 1280, height = 1024;

  static bool installed() { return have("Xvfb") && have("xdotool") && have("import"); }

  bool start(int w = 1280, int h = 1024) {
    width = w;
    height = h;
    // Xvfb picks a free display number itself and writes it on our pipe.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!process.start({"/bin/sh", "-c", "exec Xvfb -displayfd 1 -screen 0 " + screen + " -nolisten tcp"},
                       environment({}), "") ||
        !process.wait_for("\n", 10s)) {
      failure = "Xvfb is installed but gave no display number within 10 s";
      return false;
    }
    display = ":" + process.text.substr(0, process.text.find('\n'));
    return true;
  }

  // Runs xdotool with the arguments on this display; false when it fails.
  bool xdotool(const std::string &args) const {
    return std::system(("DISPLAY=" + display + " xdotool " + args).c_str()) == 0;
  }

  // Presses and releases with a pause between, as a hand does (one xdotool call, so the pause is exact).
  bool hold(const std::string &down, const std::string &up, std::chrono::milliseconds held = 150ms) const {
    return xdotool(down + " sleep " + std::to_string(held.count() / 1000.0) + " " + up);
  }

  // xdotool's "mousemove" for window pixel (x, y), origin lower left (X screen rows count down).
  std::string move_to(int x, int y) const {
    return "mousemove " + std::to_string(x) + " " + std::to_string(height - 1 - y);
  }

  // The screen; empty when the screenshot fails. With png, also kept as that PNG file.
  Screen screenshot(const std::string &dir, const std::string &png = "") const {
    const std::string path = dir + "/screen.rgb";
    const std::string command = "import -display " + display + " -window root -depth 8 rgb:" + path + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    if (!png.empty() &&
        std::system(("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8 rgb:" +
                     path + " " + png + " 2>/dev/null").c_str()) != 0)
      return {};
    const std::string raw = read_file(path);
    if (raw.size() != static_cast<size_t>(width) * height * 3) return {};
    return {width, height, std::vector<unsigned char>(raw.begin(), raw.end())};
  }
};

// Starts the X server of a test: a machine without the tools skips the window tests, but one that has them
// and cannot start a server fails them, so that a broken machine does not show green.
#define START_X(x, ...)                                                                                  \
  do {                                                                                                 \
    if (!XServer::installed()) GTEST_SKIP() << "Xvfb, xdotool and ImageMagick's import are needed"; \
    ASSERT_TRUE((x).start(__VA_ARGS__)) << (x).failure;                                                \
  } while (0)

// Takes screenshots until one satisfies the check or the time is up; false if none did.
template <class Check>
bool screen_becomes(const XServer &x, const std::string &dir, std::chrono::milliseconds limit, Check check) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const Screen screen = x.screenshot(dir);
    if (!screen.empty() && check(screen)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(200ms);
  }
}

// The program in a window of its own X server, on a copy of the input in a new directory.
struct WindowRun {
  XServer x;
  Background program;
  std::string dir, home;

  ~WindowRun() {
    program.stop();
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  bool start(const std::string &input) {
    if (dir.empty()) dir = make_temp_dir("window");
    const std::string name = std::filesystem::path(input).filename().string();
    std::filesystem::copy_file(input, dir + "/" + name);
    home = make_test_home();
    return program.start({TAVELIN_BINARY, name}, environment({"DISPLAY=" + x.display, "HOME=" + home}), dir);
  }

  // ESC held: the program ends with status 1.
  void end_with_esc() {
    ASSERT_TRUE(x.hold("keydown Escape", "keyup Escape", 300ms));
    ASSERT_TRUE(program.wait_exit(20s)) << "ESC did not end the program";
    EXPECT_EQ(program.status, 1);
  }
};

TEST(Window, CoversTheScreenAndEndsOnEsc) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for("Expanding data to p1.", 60s)) << run.program.text;

  // The window covers the screen: the background colour at its four corners (nothing is drawn there).
  const bool covered = screen_becomes(run.x, run.dir, 10s, [](const Screen &s) {
    return s.shows(0, 0, COLOUR_BACKGROUND) && s.shows(s.width - 1, 0, COLOUR_BACKGROUND) &&
           s.shows(0, s.height - 1, COLOUR_BACKGROUND) && s.shows(s.width - 1, s.height - 1, COLOUR_BACKGROUND);
  });
  EXPECT_TRUE(covered) << "the screen's corners never showed the window's background";
  run.end_with_esc();
}

TEST(Window, LeftPressOnACircleMakesItPlus) {
  // The largest reflection's circle, which no earlier record's click radius reaches.
  Layout p2(source_path("examples/p2.in"));
  int r = 0;
  for (int i = 1; i < p2.unique(); ++i)
    if (std::fabs(p2.record(i).F) > std::fabs(p2.record(r).F)) r = i;
  const int cx = p2.pixel(r).first, cy = p2.pixel(r).second;
  for (int j = 0; j < r; ++j) {
    const std::pair<int, int> q = p2.pixel(j);
    ASSERT_GT(std::hypot(q.first - cx, q.second - cy), scale_Fs_original + 1) << "record " << j << " covers it";
  }
  // Centre and points a pixel or two from it, all well inside the circle.
  ASSERT_GE(p2.record(r).rel_F * scale_Fs_original, 4.0f);
  const int around[][2] = {{0, 0}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {-1, -1}};
  auto circle_is = [&](const Screen &screen, int colour) {
    for (const auto &d : around)
      if (!screen.shows(cx + d[0], cy + d[1], colour)) return false;
    return true;
  };

  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const auto &rgb) { return circle_is(rgb, COLOUR_TEXT); }))
      << "the unsigned circle never showed at " << cx << " " << cy;

  ASSERT_TRUE(run.x.xdotool(run.x.move_to(cx, cy)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1", 300ms));
  const std::string message = p2.click_message(r, "(+)");
  ASSERT_TRUE(run.program.wait_for(message, 30s)) << "no \"" << message << "\" in:\n" << run.program.text;
  // The map after the sign is drawn by the program's next poll, caught by polling the screen.
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const auto &rgb) { return circle_is(rgb, COLOUR_PLUS); }))
      << "the circle never turned to the (+) colour";
  run.end_with_esc();
}

// Records whose circle no earlier record's click radius reaches (a press at the centre hits them), of
// different reflections as read, at most n, strongest first.
std::vector<int> clickable(const ScreenLayout &layout, int n) {
  std::vector<int> order;
  for (int r = 0; r < layout.records(); ++r) order.push_back(r);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::fabs(layout.record(a).F) > std::fabs(layout.record(b).F);
  });
  std::vector<int> chosen;
  for (int r : order) {
    const std::pair<int, int> c = layout.pixel(r);
    bool free = c.second > lattice_bottom + 2 && c.second < lattice_top - 2;
    for (int j = 0; j < r && free; ++j) {
      const std::pair<int, int> q = layout.pixel(j);
      free = std::hypot(q.first - c.first, q.second - c.second) > scale_Fs_original + 1;
    }
    for (int taken : chosen) free = free && taken % layout.unique() != r % layout.unique();
    if (free) chosen.push_back(r);
    if (static_cast<int>(chosen.size()) == n) break;
  }
  return chosen;
}

int occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The control bar's targets, in the middle of their x ranges at y 5.
constexpr int MAP_UP_X = 110, PS_X = 370;

TEST(Window, AHeldClickActsOnceAndQuickClicksAllCount) {
  const Layout reference(source_path("examples/p2.in"));
  ScreenLayout p2(source_path("examples/p2.in"), 1280, 1024);
  const std::vector<int> targets = clickable(p2, 11);
  ASSERT_EQ(targets.size(), 11u);
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;

  // A click held 150 ms, as a hand clicks: one sign, one message.
  const std::pair<int, int> first = p2.pixel(targets[0]);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(first.first, first.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  const std::string message = reference.click_message(targets[0], "(+)");
  ASSERT_TRUE(run.program.wait_for(message, 30s)) << run.program.text;
  run.program.wait_for("\x01never", 1s);
  EXPECT_EQ(occurrences(run.program.text, "made (+)"), 1) << run.program.text;

  // Ten clicks in one go, each pressed and released at once, on ten other circles: all ten are signed.
  std::string clicks;
  for (size_t i = 1; i < targets.size(); ++i) {
    const std::pair<int, int> c = p2.pixel(targets[i]);
    clicks += run.x.move_to(c.first, c.second) + " click 1 ";
  }
  ASSERT_TRUE(run.x.xdotool(clicks));
  for (size_t i = 1; i < targets.size(); ++i) {
    const std::string m = reference.click_message(targets[i], "(+)");
    EXPECT_TRUE(run.program.wait_for(m, 30s)) << "no \"" << m << "\" in:\n" << run.program.text;
  }
  run.program.wait_for("\x01never", 500ms);
  EXPECT_EQ(occurrences(run.program.text, "made (+)"), 11) << run.program.text;
  run.end_with_esc();
}

TEST(Window, OnePsClickWritesOneSet) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(PS_X, 5)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  ASSERT_TRUE(run.program.wait_for("Writing out postscript and current phase set", 30s)) << run.program.text;
  run.program.wait_for("\x01never", 1500ms);
  EXPECT_EQ(occurrences(run.program.text, "Writing out postscript and current phase set"), 1) << run.program.text;
  int sets = 0;
  for (const auto &entry : std::filesystem::directory_iterator(run.dir))
    sets += entry.path().filename().string().rfind("phased.out_", 0) == 0;
  EXPECT_EQ(sets, 1);
  run.end_with_esc();
}

// At the examination prompt a hand presses A a hundred times and turns the wheel a hundred notches, none of
// which the prompt takes: the queue of presses keeps the newest, so the ESC that follows still leaves the
// examination, and the program goes on.
TEST(Window, EscLeavesAnExaminationAfterAHundredIgnoredPresses) {
  const Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  std::string choose = "key space ";
  for (int r : {a, b}) choose += run.x.move_to(p2.pixel(r).first, p2.pixel(r).second) + " click 2 ";
  ASSERT_TRUE(run.x.xdotool(choose + "key space"));
  ASSERT_TRUE(run.program.wait_for("Press <SPACE> for a one-by-one examination", 30s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool("key space"));
  ASSERT_TRUE(run.program.wait_for("Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12", 30s)) << run.program.text;
  std::string ignored = "key --delay 2";
  for (int i = 0; i < 100; ++i) ignored += " a";
  ASSERT_TRUE(run.x.xdotool(ignored));
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(900, 500) + " click --repeat 100 --delay 2 4"));
  ASSERT_TRUE(run.x.hold("keydown Escape", "keyup Escape"));
  EXPECT_TRUE(run.program.wait_for("Exit permutation mode.", 30s)) << run.program.text;
  // The maps seen are ranked and written after it; an ESC while that runs would only stop the ranking.
  EXPECT_TRUE(run.program.wait_for("maps seen written to ranking.out_1.", 60s)) << run.program.text;
  run.end_with_esc();
}

// The PDF and SVG of a fine map (the grid-256 Patterson page) are made beside the window: the first four
// files are named at once, the message area says the pages are being made, "Done." comes, and the two
// pages are named when written, whole.
TEST(Window, AFinePageIsMadeInTheBackgroundAndNamedWhenWritten) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g256.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(PS_X, 5)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  ASSERT_TRUE(run.program.wait_for("Wrote tavelin_1.pdf, tavelin_1.svg.\n", 60s)) << run.program.text;
  const std::string &out = run.program.text;
  const size_t peaks = out.find("Wrote peaks_1.out.\n"), making = out.find("Making tavelin_1.pdf and tavelin_1.svg ...\n"),
               done = out.find("Done.\n", making), pages = out.find("Wrote tavelin_1.pdf, tavelin_1.svg.\n");
  ASSERT_NE(peaks, std::string::npos) << out;
  ASSERT_NE(making, std::string::npos) << out;
  EXPECT_LT(peaks, making);
  EXPECT_LT(making, done);
  EXPECT_LT(done, pages);
  const std::string pdf = read_file(run.dir + "/tavelin_1.pdf"), svg = read_file(run.dir + "/tavelin_1.svg");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  run.end_with_esc();
}

// ESC while the pages are still being made: the program finishes and writes them before it ends.
TEST(Window, LeavingWhilePagesAreMadeKeepsThem) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g256.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(PS_X, 5)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  ASSERT_TRUE(run.program.wait_for("Making tavelin_1.pdf and tavelin_1.svg ...\n", 60s)) << run.program.text;
  run.end_with_esc();
  const std::string svg = read_file(run.dir + "/tavelin_1.svg");
  ASSERT_GT(svg.size(), 7u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(read_file(run.dir + "/tavelin_1.pdf").rfind("%PDF-", 0), 0u);
  EXPECT_NE(run.program.text.find("Wrote tavelin_1.pdf, tavelin_1.svg."), std::string::npos) << run.program.text;
}

TEST(Window, HoldingZoomInStepsLikeKeyRepeat) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  const int before = occurrences(run.program.text, PATTERSON);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(MAP_UP_X, 5)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1", 1500ms));
  // On a busy machine the program may see the hold late: wait for its first step, then for the rest.
  for (int i = 0; i < 100 && occurrences(run.program.text, PATTERSON) == before; ++i)
    run.program.wait_for("\x01never", 200ms);
  run.program.wait_for("\x01never", 1500ms);
  // Once at the press, then after 0.4 s every 0.1 s: 12 steps on an idle machine, fewer on a busy one,
  // never one per pass of the loop.
  const int steps = occurrences(run.program.text, PATTERSON) - before;
  EXPECT_GE(steps, 3) << run.program.text;
  EXPECT_LE(steps, 13) << run.program.text;
  run.end_with_esc();
}

// How long leaving may take in these tests: about 0.1 s on an idle machine, 2 s under the sanitizers (their
// leak check) and several times that on a loaded machine.
constexpr auto LEAVING = 15s;

TEST(Window, SigtermEndsAsEscDoes) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  run.program.wait_for("\x01never", 300ms);
  kill(run.program.pid, SIGTERM);
  ASSERT_TRUE(run.program.wait_exit(LEAVING)) << "SIGTERM did not end the program";
  EXPECT_EQ(run.program.status, 1);
}

// SIGTERM, like ESC, keeps the signs on the screen: the next start offers them and L L restores them.
TEST(Window, SigtermKeepsTheSignsOnTheScreen) {
  Layout p2(data_path("p2_g64.in"));
  const int a = p2.find(0, 2);
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  const std::pair<int, int> c = p2.pixel(a);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(c.first, c.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  ASSERT_TRUE(run.program.wait_for(p2.click_message(a, "(+)"), 30s)) << run.program.text;
  kill(run.program.pid, SIGTERM);
  ASSERT_TRUE(run.program.wait_exit(20s)) << "SIGTERM did not end the program";
  EXPECT_EQ(run.program.status, 1);

  RunOptions next;
  next.dir = run.dir;
  next.args = {"p2_g64.in"};
  next.script = "key LKEY\nkey LKEY\nwait 2\nsnapshot restored.png\n";
  const RunResult r = run_tavelin(next);
  EXPECT_GE(find_line(r.lines, "Last session: 1 sign kept; L offers it."), 0) << r.out;
  EXPECT_EQ(read_snapshot(run.dir + "/restored.png").at(c.first, c.second), COLOUR_PLUS);
}

// The window at a screen size: a screenshot (kept as a PNG in the build tree's temporary area) shows every
// circle where the layout puts it and the title, and a click on a circle signs it.
class WindowSize : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowSize, ShowsEveryCircleAndTakesClicks) {
  const int w = GetParam().first, h = GetParam().second;
  const Layout reference(source_path("examples/p2.in"));  // for the click message, which no size changes
  ScreenLayout p2(source_path("examples/p2.in"), w, h);
  std::vector<std::pair<int, int>> centres;
  for (int r = 0; r < p2.records(); ++r) centres.push_back(p2.pixel(r));
  const int target = clickable(p2, 1).at(0);
  WindowRun run;
  START_X(run.x, w, h);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  const std::string png = run.dir + "/window_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  Screen screen;
  const bool drawn = screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) {
    for (const auto &c : centres)
      if (!s.shows(c.first, c.second, COLOUR_TEXT)) return false;
    return true;
  });
  EXPECT_TRUE(drawn) << "some circle centre did not show the circle colour";
  screen = run.x.screenshot(run.dir, png);
  ASSERT_FALSE(screen.empty());
  std::printf("screenshot: %s\n", png.c_str());
  int title = 0;  // "Tavelin's machine" at the top left
  for (int x = 10; x < 170; ++x)
    for (int y = h - 20; y < h - 5; ++y) title += screen.shows(x, y, COLOUR_TEXT);
  EXPECT_GT(title, 100);
  const std::pair<int, int> c = p2.pixel(target);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(c.first, c.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  EXPECT_TRUE(run.program.wait_for(reference.click_message(target, "(+)"), 30s)) << run.program.text;
  run.end_with_esc();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowSize,
                         ::testing::Values(std::make_pair(1366, 768), std::make_pair(1920, 1080)),
                         [](const auto &info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Whether the process catches the signal (bit signal - 1 of SigCgt in /proc/PID/status).
bool catches(pid_t pid, int signal) {
  const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (signal - 1)) & 1;
}

// Keys pressed by hand in a window that is not the reference size: A marks and lists the peaks, D shades
// the map, and W writes the window at its own size as the screen shows it.
TEST(Window, PeaksShadingAndTheWindowsPictureByKey) {
  WindowRun run;
  START_X(run.x, 1366, 768);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.hold("keydown a", "keyup a"));
  ASSERT_TRUE(run.program.wait_for("Peak         x       y  height", 30s)) << run.program.text;
  ASSERT_TRUE(run.x.hold("keydown d", "keyup d"));
  ASSERT_TRUE(run.program.wait_for("Shading on: teal below zero, orange above.", 30s)) << run.program.text;
  const bool drawn = screen_becomes(run.x, run.dir, 10s, [](const Screen &s) {
    int marks = 0, shades = 0;
    for (int y = 0; y < s.height; y += 2)
      for (int x = s.width / 2; x < s.width; x += 2) {
        marks += s.shows(x, y, COLOUR_PEAK);
        for (int shade = 1; shade < SHADES; ++shade) shades += s.shows(x, y, COLOUR_SHADE_POSITIVE + shade);
      }
    return marks > 10 && shades > 1000;
  });
  ASSERT_TRUE(drawn) << "the marks and the shading never showed";
  run.program.wait_for("\x01never", 500ms);
  const Screen screen = run.x.screenshot(run.dir, run.dir + "/screen.png");
  ASSERT_TRUE(run.x.hold("keydown w", "keyup w"));
  ASSERT_TRUE(run.program.wait_for("Wrote window_1.png.", 30s)) << run.program.text;
  const Snapshot window = read_snapshot(run.dir + "/window_1.png");
  ASSERT_EQ(window.width, 1366);
  ASSERT_EQ(window.height, 768);
  ASSERT_FALSE(screen.empty());
  int differ = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) differ += !screen.shows(x, y, window.at(x, y));
  EXPECT_EQ(differ, 0) << "pixels where window_1.png is not the screen";
  run.end_with_esc();
}

// A signal while the program waits for the answer to its first question (which of three zones of an MTZ
// file to take), before any window opens, ends it as ESC does, and no "from_mtz.in" is left.
TEST(Leaving, ASignalDuringTheZoneQuestionEndsAsEscDoes) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string dir = make_temp_dir("zone");
    // P222 (space group 16), whose three centric zones the program offers; the fixture tool's rows are
    // h k l F sigma(F).
    const std::string command = std::string(TAVELIN_MTZ_FIXTURE) + " '" + dir + "/crystal.mtz' 16 40 50 60 90 90 90 5";
    FILE *tool = popen(command.c_str(), "w");
    ASSERT_NE(tool, nullptr);
    std::fputs("1 0 0 10 1\n0 1 0 20 2\n0 0 1 30 3\n", tool);
    ASSERT_EQ(pclose(tool), 0);
    const std::string home = make_test_home();
    Background program;
    ASSERT_TRUE(program.start({TAVELIN_BINARY, "crystal.mtz"},
                              environment({"HOME=" + home, "TAVELIN_HEADLESS=1", "CLIBD=" TAVELIN_CCP4_DATA}), dir,
                              true));
    ASSERT_TRUE(program.wait_for("Select a zone (1-3) : ", 30s)) << program.text;
    kill(program.pid, signal);
    ASSERT_TRUE(program.wait_exit(LEAVING)) << "the signal did not end the program:\n" << program.text;
    EXPECT_EQ(program.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/from_mtz.in"));
    std::filesystem::remove_all(home);
  }
}

// A signal as early as the program can catch it (at once after its handlers are in place, long before
// the window opens) ends it as ESC does.
TEST(Leaving, ASignalAtTheStartEndsAsEscDoes) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    WindowRun run;
    START_X(run.x);
    ASSERT_TRUE(run.start(data_path("p2_g64.in")));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!catches(run.program.pid, signal) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(catches(run.program.pid, signal));
    kill(run.program.pid, signal);
    ASSERT_TRUE(run.program.wait_exit(60s)) << "the signal did not end the program";
    EXPECT_EQ(run.program.status, 1);
  }
}

// SIGTERM in the middle of a non-stop run of 4096 maps, or of the computation of their figures before an
// O examination, ends the program, as it does in a moment of rest.
TEST(Leaving, SigtermEndsAPermutationRunAndTheComputationBeforeO) {
  // Grid 256, so that the figures of 4096 maps take a while (25 us a map at grid 64, 16 times that here).
  ScreenLayout p2(data_path("p2_g256.in"), 1280, 1024);
  const std::vector<int> chosen = clickable(p2, 12);
  ASSERT_EQ(chosen.size(), 12u);
  for (const char *way : {"m", "o"}) {
    SCOPED_TRACE(way);
    WindowRun run;
    START_X(run.x);
    ASSERT_TRUE(run.start(data_path("p2_g256.in")));
    ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
    std::string choose = "key space ";
    for (int r : chosen) choose += run.x.move_to(p2.pixel(r).first, p2.pixel(r).second) + " click 2 ";
    ASSERT_TRUE(run.x.xdotool(choose + "key space"));
    ASSERT_TRUE(run.program.wait_for("Press    O    for one by one, best first.", 30s)) << run.program.text;
    ASSERT_TRUE(run.x.xdotool(std::string("key ") + way));
    if (way[0] == 'm') {
      // Ten maps into the run (each shows the twelve signs).
      const auto started = std::chrono::steady_clock::now();
      while (occurrences(run.program.text, "  is now (") < 10 * 12 && std::chrono::steady_clock::now() - started < 60s)
        run.program.wait_for("\x01never", 100ms);  // reads on
      ASSERT_GE(occurrences(run.program.text, "  is now (") / 12, 10) << run.program.text;
    } else {
      // The first map of the examination is shown after the figures of all 4096.
      run.program.wait_for("\x01never", 100ms);
    }
    kill(run.program.pid, SIGTERM);
    ASSERT_TRUE(run.program.wait_exit(LEAVING)) << "SIGTERM did not end the run";
    EXPECT_EQ(run.program.status, 1);
    EXPECT_EQ(occurrences(run.program.text, "All permutation assignments cleared."), 0) << "the run went on to its end";
    EXPECT_LT(occurrences(run.program.text, "  is now (") / 12, 4096);
    if (way[0] == 'o') {
      EXPECT_EQ(occurrences(run.program.text, "  is now ("), 0) << "the computation went on to its end";
    }
  }
}

// Alt+F4 closes the window as a window manager's close does; a key with Alt, Ctrl or Super held is not the
// plain key (Alt+F4 once stored a combination into F4).
TEST(Leaving, KeysWithAltCtrlOrSuperAreNotThePlainKeysAndAltF4Closes) {
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(data_path("p2_g64.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool("key ctrl+F1 key alt+h key super+F2 key ctrl+Escape"));
  run.program.wait_for("\x01never", 1s);
  ASSERT_TRUE(run.x.xdotool("key alt+F4"));
  ASSERT_TRUE(run.program.wait_exit(LEAVING)) << "Alt+F4 did not end the program:\n" << run.program.text;
  EXPECT_EQ(run.program.status, 1);
  EXPECT_EQ(occurrences(run.program.text, "Combination stored in F"), 0) << run.program.text;
  EXPECT_EQ(occurrences(run.program.text, "* Press  <ESC>  to exit the program"), 0) << run.program.text;
  EXPECT_FALSE(std::filesystem::exists(run.dir + "/p2_g64.in.keys"));
}

// A press while the first help page waits for SPACE closes the page and acts: a click on a circle signs it.
TEST(Window, APressOnTheHelpPageClosesItAndActs) {
  const Layout reference(source_path("examples/p2.in"));
  ScreenLayout p2(source_path("examples/p2.in"), 1280, 1024);
  const int target = clickable(p2, 1).at(0);
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool("key h"));
  ASSERT_TRUE(run.program.wait_for("ESC or any key closes this page", 30s)) << run.program.text;
  const std::pair<int, int> c = p2.pixel(target);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(c.first, c.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  EXPECT_TRUE(run.program.wait_for(reference.click_message(target, "(+)"), 30s)) << run.program.text;
  EXPECT_EQ(occurrences(run.program.text, "* Use keys F1-F12 to store and restore phase    *"), 0);
  run.end_with_esc();
}

// Pixels of the left column (message area, lattice panel, control bar) that differ in two screenshots.
int left_column_changes(const Screen &a, const Screen &b) {
  int changed = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < 460; ++x) {
      const size_t i = (static_cast<size_t>(a.height - 1 - y) * a.width + x) * 3;
      changed += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
  return changed;
}

// The help by hand, at the least window (where a page takes rows from the lattice panel) and a wide one:
// H and ? open it, SPACE turns to page 2, ESC closes a page and nothing more (the program runs on, the
// left column is as before), ESC again leaves. A key the program does not use points to the help, once.
class WindowHelp : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowHelp, EscClosesAHelpPageAndNothingMore) {
  const int w = GetParam().first, h = GetParam().second;
  WindowRun run;
  START_X(run.x, w, h);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(w - 20, h / 2)));  // off the circles: nothing is identified
  run.program.wait_for("\x01never", 500ms);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const Screen before = run.x.screenshot(run.dir, run.dir + "/before_" + size + ".png");
  ASSERT_FALSE(before.empty());
  const std::string closing = "ESC or any key closes this page";

  // H, then ESC held as a hand holds it: page 1 shows, then goes, and the program runs on.
  ASSERT_TRUE(run.x.hold("keydown h", "keyup h", 100ms));
  ASSERT_TRUE(run.program.wait_for(closing, 30s)) << run.program.text;
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) { return left_column_changes(before, s) > 1000; }))
      << "page 1 never showed";
  run.x.screenshot(run.dir, run.dir + "/page1_" + size + ".png");
  ASSERT_TRUE(run.x.hold("keydown Escape", "keyup Escape", 120ms));
  EXPECT_FALSE(run.program.wait_exit(1500ms)) << "ESC on the help page ended the program";
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) { return left_column_changes(before, s) == 0; }))
      << "the left column did not come back";

  // ? opens it as H does; SPACE turns to page 2; ESC closes page 2 too.
  ASSERT_TRUE(run.x.hold("keydown question", "keyup question", 90ms));
  for (int i = 0; i < 50 && occurrences(run.program.text, closing) < 2; ++i) run.program.wait_for("\x01never", 200ms);
  ASSERT_EQ(occurrences(run.program.text, closing), 2) << run.program.text;
  ASSERT_TRUE(run.x.hold("keydown space", "keyup space", 150ms));
  ASSERT_TRUE(run.program.wait_for("* Use keys F1-F12 to store and restore phase    *", 30s)) << run.program.text;
  run.program.wait_for("\x01never", 300ms);
  run.x.screenshot(run.dir, run.dir + "/page2_" + size + ".png");
  std::printf("screenshots: %s/{before,page1,page2}_%s.png\n", run.dir.c_str(), size.c_str());
  ASSERT_TRUE(run.x.hold("keydown Escape", "keyup Escape", 80ms));
  EXPECT_FALSE(run.program.wait_exit(1500ms)) << "ESC on page 2 ended the program";
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) { return left_column_changes(before, s) == 0; }))
      << "the left column did not come back after page 2";
  EXPECT_EQ(occurrences(run.program.text, "Finished collecting reflections"), 0) << run.program.text;

  // Shift alone (half of Shift+Fn) says nothing; of the keys of no use here (G only acts in a run) the
  // first says where the keys are, the next ones nothing.
  ASSERT_TRUE(run.x.hold("keydown Shift_L", "keyup Shift_L", 100ms));
  run.program.wait_for("\x01never", 500ms);
  EXPECT_EQ(occurrences(run.program.text, "That key does nothing here"), 0) << run.program.text;
  ASSERT_TRUE(run.x.hold("keydown x", "keyup x", 100ms));
  ASSERT_TRUE(run.x.hold("keydown 5", "keyup 5", 100ms));
  ASSERT_TRUE(run.x.hold("keydown g", "keyup g", 100ms));
  ASSERT_TRUE(run.program.wait_for("That key does nothing here: H (or ?) for help.", 30s)) << run.program.text;
  run.program.wait_for("\x01never", 500ms);
  EXPECT_EQ(occurrences(run.program.text, "That key does nothing here"), 1) << run.program.text;
  run.end_with_esc();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowHelp,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1920, 1080)),
                         [](const auto &info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// A click that gives a circle the sign it has says so and changes nothing; an F-key restore empties the
// read-out row (it no longer shows the reflection clicked before the restore).
TEST(Window, SameSignClickSaysSoAndARestoreEmptiesTheReadOut) {
  const Layout reference(source_path("examples/p2.in"));
  ScreenLayout p2(source_path("examples/p2.in"), 1280, 1024);
  const int target = clickable(p2, 1).at(0);
  const std::pair<int, int> at = p2.pixel(target);
  WindowRun run;
  START_X(run.x);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  // The read-out row of the header band: row 2, its base line 47 below the top, from x 477 (as WindowHeader).
  auto readout_ink = [](const Screen &screen) {
    int ink = 0;
    for (int y = 1024 - 47 - 3; y < 1024 - 47 + 12; ++y)
      for (int x = 477; x < 477 + 40 * 9; ++x) ink += screen.shows(x, y, COLOUR_LABEL);
    return ink;
  };
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(at.first, at.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1", 120ms));
  ASSERT_TRUE(run.program.wait_for(reference.click_message(target, "(+)"), 30s)) << run.program.text;
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) { return readout_ink(s) > 100; }));
  ASSERT_TRUE(run.x.hold("keydown F1", "keyup F1", 120ms));
  ASSERT_TRUE(run.program.wait_for("Combination stored in F1 key.", 30s)) << run.program.text;

  const int maps = occurrences(run.program.text, "Fourier");
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1", 120ms));
  const std::string again = reference.click_message(target, "(+)");
  const std::string already = again.substr(0, again.find("made (+).")) + "is (+) already.";
  ASSERT_TRUE(run.program.wait_for(already, 30s)) << run.program.text;
  EXPECT_EQ(occurrences(run.program.text, "made (+)"), 1) << run.program.text;
  EXPECT_EQ(occurrences(run.program.text, "Fourier"), maps) << "a map was computed again:\n" << run.program.text;

  ASSERT_TRUE(run.x.hold("mousedown 3", "mouseup 3", 120ms));
  ASSERT_TRUE(run.program.wait_for(reference.click_message(target, "(-)"), 30s)) << run.program.text;
  ASSERT_TRUE(run.x.hold("keydown F1", "keyup F1", 120ms));
  ASSERT_TRUE(run.program.wait_for("Restoring combination from F1 key.", 30s)) << run.program.text;
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &s) { return readout_ink(s) == 0; }))
      << "the read-out row still shows the reflection clicked before the restore";
  run.end_with_esc();
}

// At the least window and a wide one: the axis letters of forsterite (a strong 4 0 on the h axis's last
// point) show whole with no circle under them (screenshots kept as PNGs in the build tree's temporary
// area, which also show the 65-character message of the keys file on two rows).
class WindowText : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowText, AxisLettersShowWhole) {
  const int w = GetParam().first, h = GetParam().second;
  const std::string input = source_path("examples/forsterite_hk0.in");
  // A keys file with all twelve keys filled, made by a headless run: its message at the start is 65
  // characters long.
  RunOptions store;
  store.dir = make_temp_dir("window_text");
  std::filesystem::copy_file(input, store.dir + "/forsterite_hk0.in");
  store.args = {"forsterite_hk0.in"};
  for (int n = 1; n <= 12; ++n) store.script += "key F" + std::to_string(n) + "KEY\n";
  ASSERT_EQ(run_tavelin(store).status, 1);
  ASSERT_TRUE(std::filesystem::exists(store.dir + "/forsterite_hk0.in.keys"));

  // Where the program puts the letters at this size, and the circles they must keep clear of.
  ScreenLayout layout(input, w, h);
  std::vector<GlCall> calls;
  gl_record(&calls);
  draw_axes();
  gl_record(nullptr);
  std::vector<std::pair<int, int>> letters;
  for (size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].op == GlOp::Cmov && calls[i + 1].op == GlOp::Text)
      letters.emplace_back(static_cast<int>(calls[i].x), static_cast<int>(calls[i].y));
  ASSERT_EQ(letters.size(), 2u);
  const int s = text_scale;

  WindowRun run;
  run.dir = store.dir;
  START_X(run.x, w, h);
  run.home = make_test_home();
  ASSERT_TRUE(run.program.start({TAVELIN_BINARY, "forsterite_hk0.in"},
                                environment({"DISPLAY=" + run.x.display, "HOME=" + run.home}), run.dir));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  ASSERT_TRUE(run.program.wait_for("F11 F12 read from forsterite_hk0.in.keys.", 5s)) << run.program.text;
  const std::string png = run.dir + "/text_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  Screen screen;
  ASSERT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &shot) {
    screen = shot;
    for (const auto &l : letters) {
      int ink = 0, circle = 0;
      for (int y = l.second; y < l.second + 12 * s; ++y)
        for (int x = l.first; x < l.first + 9 * s; ++x) {
          ink += shot.shows(x, y, COLOUR_AXES);
          circle += shot.shows(x, y, COLOUR_TEXT);
        }
      if (ink < 10 * s * s || circle > 0) return false;
    }
    return true;
  })) << "a letter is hidden or a circle lies under it";
  run.x.screenshot(run.dir, png);
  std::printf("screenshot: %s\n", png.c_str());
  run.end_with_esc();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowText,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1920, 1080)),
                         [](const auto &info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The map panel's header band in a window: after a click, the status line, the figures and the |E| of the
// reflection clicked each on a row of their own, whole on the screen, and nothing of the map among them
// (screenshots kept as PNGs in the build tree's temporary area).
struct HeaderCase {
  int width, height;
  int scale;     // text scale: 2 from 2560 x 2048 up
  int x0;        // where the rows begin: 20 (times the scale) right of the left column, width / 2.8
  int map_top;   // the map's highest row: the band's rows (4 at 1280, 3 at 3840) take 24 + 15 (rows - 1)
};

class WindowHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WindowHeader, ShowsTheStatusFiguresAndReadOutRows) {
  const HeaderCase c = GetParam();
  const int s = c.scale;
  ScreenLayout p2(source_path("examples/p2.in"), c.width, c.height);
  const int target = clickable(p2, 1).at(0);
  WindowRun run;
  START_X(run.x, c.width, c.height);
  ASSERT_TRUE(run.start(source_path("examples/p2.in")));
  ASSERT_TRUE(run.program.wait_for(PATTERSON, 60s)) << run.program.text;
  const std::pair<int, int> at = p2.pixel(target);
  ASSERT_TRUE(run.x.xdotool(run.x.move_to(at.first, at.second)));
  ASSERT_TRUE(run.x.hold("mousedown 1", "mouseup 1"));
  ASSERT_TRUE(run.program.wait_for("made (+).", 30s)) << run.program.text;
  // Row i's cells: from 3 below its base line (17 + 15 i below the top) to 12 above, 40 cells wide.
  auto row_ink = [&](const Screen &screen, int row) {
    const int base = c.height - (17 + 15 * row) * s;
    int ink = 0;
    for (int y = base - 3 * s; y < base + 12 * s; ++y)
      for (int x = c.x0; x < c.x0 + 40 * 9 * s; ++x) ink += screen.shows(x, y, COLOUR_LABEL);
    return ink;
  };
  // The read-out row shows once the map after the click is drawn.
  EXPECT_TRUE(screen_becomes(run.x, run.dir, 10s, [&](const Screen &screen) { return row_ink(screen, 2) > 0; }));
  const std::string png = run.dir + "/header_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
  const Screen screen = run.x.screenshot(run.dir, png);
  ASSERT_FALSE(screen.empty());
  std::printf("screenshot: %s\n", png.c_str());
  // "Fourier map  zoom ...", "skew ...", "   2    1  |E| ..." each take well over a hundred pixels at scale 1.
  for (int row = 0; row < 3; ++row) EXPECT_GT(row_ink(screen, row), 100 * s * s) << "row " << row;
  int other = 0, map = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = c.x0; x < c.width; ++x) {
      const bool band = y > c.map_top;
      if (band) other += !screen.shows(x, y, COLOUR_BACKGROUND) && !screen.shows(x, y, COLOUR_LABEL);
      else map += screen.shows(x, y, COLOUR_TEXT);
    }
  EXPECT_EQ(other, 0) << "the map reaches into the band";
  EXPECT_GT(map, 1000);
  run.end_with_esc();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowHeader,
                         ::testing::Values(HeaderCase{1280, 1024, 1, 477, 1024 - 69},
                                           HeaderCase{3840, 2160, 2, 1411, 2160 - 2 * 54}),
                         [](const auto &info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
