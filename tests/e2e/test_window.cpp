// The program in a real window under Xvfb (screen-wide, shown, left with ESC), and without any display.
#include <gtest/gtest.h>             // for TEST, GTEST_SKIP
#include <chrono>                    // for std::chrono::steady_clock, milliseconds
#include <csignal>                   // for kill, SIGKILL, SIGTERM
#include <cstdlib>                   // for std::system
#include <cstring>                   // for std::strncmp
#include <fcntl.h>                   // for open, O_WRONLY
#include <filesystem>                // for std::filesystem::copy_file
#include <poll.h>                    // for poll
#include <string>                    // for std::string
#include <sys/wait.h>                // for waitpid
#include <thread>                    // for std::this_thread::sleep_for
#include <unistd.h>                  // for fork, execve, pipe
#include <vector>                    // for std::vector
#include "display/gl/gl.h"           // for COLOUR_BACKGROUND
#include "display/gl/gl_internal.h"  // for palette
#include "support/run.h"             // for run_tavelin, make_temp_dir, make_test_home, data_path

namespace {

using namespace std::chrono_literals;

// A process started in the background: its standard output through a pipe, ended when left running.
struct Background {
  pid_t pid = -1;
  int out = -1;
  std::string text;  // standard output read so far
  int status = -1;   // exit status once ended

  ~Background() {
    if (pid > 0) {
      // Asked first, so that an X server removes its lock file.
      kill(pid, SIGTERM);
      if (!wait_exit(3000ms)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (out >= 0) close(out);
  }

  // Starts args with the environment env in dir (the current one when empty).
  bool start(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &dir) {
    int fds[2];
    if (pipe(fds) != 0) return false;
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
      dup2(null, 0);
      dup2(fds[1], 1);
      dup2(null, 2);
      close(fds[0]);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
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

// The screen as raw RGB, top row first; empty when the screenshot fails.
std::vector<unsigned char> screenshot(const std::string &display, const std::string &dir, int width, int height) {
  const std::string path = dir + "/screen.rgb";
  const std::string command = "import -display " + display + " -window root -depth 8 rgb:" + path + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const std::string raw = read_file(path);
  if (raw.size() != static_cast<size_t>(width) * height * 3) return {};
  return std::vector<unsigned char>(raw.begin(), raw.end());
}

TEST(Window, CoversTheScreenAndEndsOnEsc) {
  if (!have("Xvfb") || !have("xdotool") || !have("import"))
    GTEST_SKIP() << "Xvfb, xdotool and ImageMagick's import are needed for the window test";
  constexpr int W = 1280, H = 1024;
  // Xvfb picks a free display number itself and writes it on our pipe.
  Background xvfb;
  ASSERT_TRUE(xvfb.start({"/bin/sh", "-c",
                          "exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp"},
                         environment({}), ""));
  if (!xvfb.wait_for("\n", 10s)) GTEST_SKIP() << "Xvfb did not start within 10 s";
  const std::string display = ":" + xvfb.text.substr(0, xvfb.text.find('\n'));

  const std::string dir = make_temp_dir("window");
  std::filesystem::copy_file(data_path("p2_g64.in"), dir + "/p2_g64.in");
  const std::string home = make_test_home();
  Background program;
  ASSERT_TRUE(program.start({TAVELIN_BINARY, "p2_g64.in"}, environment({"DISPLAY=" + display, "HOME=" + home}), dir));
  ASSERT_TRUE(program.wait_for("Expanding data to p1.", 60s)) << program.text;
  std::this_thread::sleep_for(500ms);

  // The window covers the screen: the background colour at its four corners (nothing is drawn there).
  const unsigned char *bg = gl_detail::palette()[COLOUR_BACKGROUND];
  auto is_background = [&](const std::vector<unsigned char> &rgb, int x, int y) {
    const unsigned char *p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
    return p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2];
  };
  bool covered = false;
  for (int attempt = 0; attempt < 20 && !covered; ++attempt) {
    if (attempt) std::this_thread::sleep_for(500ms);
    const std::vector<unsigned char> rgb = screenshot(display, dir, W, H);
    covered = !rgb.empty() && is_background(rgb, 0, 0) && is_background(rgb, W - 1, 0) &&
              is_background(rgb, 0, H - 1) && is_background(rgb, W - 1, H - 1);
  }
  EXPECT_TRUE(covered) << "the screen's corners never showed the window's background";

  // ESC held long enough for a poll to see it.
  const std::string esc =
      "DISPLAY=" + display + " xdotool keydown Escape && sleep 0.3 && DISPLAY=" + display + " xdotool keyup Escape";
  ASSERT_EQ(std::system(esc.c_str()), 0);
  ASSERT_TRUE(program.wait_exit(20s)) << "ESC did not end the program";
  EXPECT_EQ(program.status, 1);
  std::filesystem::remove_all(home);
}

TEST(Window, NoDisplayEndsAtOnce) {
  RunOptions options;
  options.headless = false;
  options.no_script = true;
  options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
  options.timeout_seconds = 60;
  const std::string dir = make_temp_dir("nodisplay");
  std::filesystem::copy_file(data_path("p2_g64.in"), dir + "/p2_g64.in");
  options.dir = dir;
  options.args = {"p2_g64.in"};
  const RunResult r = run_tavelin(options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("No more windows available ? Aborting.\n"), std::string::npos) << r.out;
}

}  // namespace
