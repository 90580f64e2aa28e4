// Test support: running the real program and reading its snapshots.
#include "support/run.h"
#include <gtest/gtest.h>  // for ADD_FAILURE
#include <png.h>         // for png_create_read_struct, png_read_row
#include <csignal>       // for kill, signal, SIGKILL, SIGXFSZ
#include <cstdio>        // for FILE, fopen
#include <cstdlib>       // for mkdtemp, getenv
#include <algorithm>     // for std::max, std::min, std::sort
#include <fcntl.h>       // for fcntl, O_NONBLOCK
#include <filesystem>    // for copy_file, create_directories, directory_iterator
#include <fstream>       // for ifstream, ofstream
#include <poll.h>        // for poll
#include <sstream>       // for stringstream
#include <stdexcept>     // for runtime_error
#include <sys/resource.h>  // for setrlimit, RLIMIT_FSIZE
#include <sys/wait.h>    // for waitpid
#include <time.h>        // for clock_gettime
#include <unistd.h>      // for fork, execve, pipe

namespace fs = std::filesystem;

// mkdtemp writes its unique characters over the XXXXXX in place, so the template is copied into a
// writable, NUL-terminated buffer. The folder is made under the build tree's test-tmp and is not
// removed here. A failure throws.
std::string make_temp_dir(const std::string &tag) {
  fs::path base = fs::path(TAVELIN_BINARY_DIR) / "test-tmp";
  fs::create_directories(base);
  std::string templ = (base / (tag + "-XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed: " + templ);
  return buf.data();
}

// Gives the program an empty HOME of its own, with the FFTW wisdom file copied in when the test
// home has one.
std::string make_test_home() {
  std::string home = make_temp_dir("home");
  fs::path wisdom = fs::path(TAVELIN_TEST_HOME) / ".FFTW_wisdom";
  if (fs::exists(wisdom)) fs::copy_file(wisdom, fs::path(home) / ".FFTW_wisdom");
  return home;
}

// A trailing newline adds no empty entry, but blank lines inside are kept: "a\n\nb\n" gives {"a",
// "", "b"}. A last piece without a newline is still kept.
std::vector<std::string> split_lines(const std::string &s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Names are sorted so tests can compare lists no matter what order the folder yields.
std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string data_path(const std::string &name) { return std::string(TAVELIN_SOURCE_DIR) + "/tests/data/" + name; }
std::string source_path(const std::string &relative) { return std::string(TAVELIN_SOURCE_DIR) + "/" + relative; }

// The monotonic clock keeps the run deadline unaffected by changes to the wall clock.
static double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

RunResult run_tavelin(const RunOptions &o) {
  RunResult r;
  r.dir = o.dir.empty() ? make_temp_dir("run") : o.dir;
  std::string home = make_test_home();
  std::string script_path = r.dir + "/script.txt";
  if (!o.no_script) write_file(script_path, o.script);

  // Environment: ours, with the test settings on top.
  std::vector<std::pair<std::string, std::string>> env = {
      {"HOME", home}, {"TAVELIN_SCREEN", o.screen}, {"CLIBD", TAVELIN_CCP4_DATA},
      {"SYMINFO", TAVELIN_CCP4_DATA "/syminfo.lib"}};
  env.emplace_back("TAVELIN_HEADLESS", o.headless ? "1" : "");
  env.emplace_back("TAVELIN_SCRIPT", o.no_script ? "" : script_path);
  // detect_leaks=0 is appended to any ASAN_OPTIONS the test itself runs with, so the other
  // sanitizer settings carry over.
  if (!o.check_leaks) {
    const char *asan = std::getenv("ASAN_OPTIONS");
    env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
  }
  // A further setting replaces the test setting of the same name.
  for (const auto &kv : o.env) {
    bool replaced = false;
    for (auto &set : env)
      if (set.first == kv.first) set.second = kv.second, replaced = true;
    if (!replaced) env.push_back(kv);
  }
  std::vector<std::string> env_strings;
  // Inherited variables are copied unless the test sets one with the same name; for example, the
  // caller's HOME gives way to the fresh test home.
  for (char **e = environ; *e; ++e) {
    std::string s = *e;
    std::string name = s.substr(0, s.find('='));
    bool overridden = false;
    for (const auto &kv : env) overridden = overridden || kv.first == name;
    if (!overridden) env_strings.push_back(s);
  }
  for (const auto &kv : env)
    if (!kv.second.empty()) env_strings.push_back(kv.first + "=" + kv.second);
  std::vector<char *> envp;
  for (auto &s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings = {o.program.empty() ? TAVELIN_BINARY : o.program};
  for (const auto &a : o.args) argv_strings.push_back(a);
  std::vector<char *> argv;
  for (auto &s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // The program runs in the run folder, so files it writes by relative path land there. Exit
    // code 127 reports a set-up failure.
    if (chdir(r.dir.c_str()) != 0) _exit(127);
    // RLIMIT_FSIZE caps every file the program writes. Past the cap the kernel sends SIGXFSZ, so
    // the program must handle it itself.
    if (o.file_size_limit > 0) {
      // The program itself must keep SIGXFSZ from ending it: it starts with the default action.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // execve does not search PATH, so argv[0] must be a path.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // All of stdin is written first, and closing the write end lets the program see end of input.
  if (!o.stdin_text.empty()) {
    ssize_t ignored = write(in_pipe[1], o.stdin_text.data(), o.stdin_text.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  // Both pipes are drained together until each reaches end of file. Once the deadline passes, the
  // program is killed and timed_out is set.
  double deadline = now_seconds() + o.timeout_seconds;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    double left = deadline - now_seconds();
    if (left <= 0) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    // The +1 keeps the wait from rounding to zero: 0.4 ms left gives 0 + 1 = 1 ms.
    int n = poll(fds, 2, static_cast<int>(left * 1000) + 1);
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // A read of zero or an error closes that pipe, and setting its fd to -1 makes poll ignore
      // it.
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) close(f.fd);
  // A signal is reported shell-style as 128 plus its number, so SIGKILL gives 137.
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) r.status = 128 + WTERMSIG(wstatus);
  r.lines = split_lines(r.out);
  // A sanitizer report in the program fails the calling test, whatever the test checks.
  if (r.err.find("AddressSanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos ||
      r.err.find("LeakSanitizer") != std::string::npos)
    ADD_FAILURE() << "sanitizer report from " << argv_strings[0] << ":\n" << r.err;
  // The home folder is removed, and any error is ignored.
  std::error_code ec;
  fs::remove_all(home, ec);
  return r;
}

// The rectangle is inclusive and clipped to the picture: x1 = -5, x2 = 2 counts columns 0 to 2.
int Snapshot::count(int colour, int x1, int y1, int x2, int y2) const {
  int n = 0;
  for (int y = std::max(0, y1); y <= std::min(height - 1, y2); ++y)
    for (int x = std::max(0, x1); x <= std::min(width - 1, x2); ++x) n += at(x, y) == colour;
  return n;
}

// Reads the palette indices of an 8-bit palette PNG from f into s; false on any other picture.
static bool read_palette_png(FILE *f, Snapshot &s) {
  // Any libpng error jumps back to the setjmp below, which frees both structures and returns
  // false.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Only 8-bit palette pictures are taken, so each byte read per row is one palette index.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  s.width = static_cast<int>(png_get_image_width(png, info));
  s.height = static_cast<int>(png_get_image_height(png, info));
  s.index.resize(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) png_read_row(png, s.index.data() + static_cast<size_t>(y) * s.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A missing file or an unsupported picture returns a default-constructed Snapshot, and rows
// already read are thrown away.
Snapshot read_snapshot(const std::string &path) {
  Snapshot s;
  FILE *const f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  const bool ok = read_palette_png(f, s);
  std::fclose(f);
  return ok ? s : Snapshot{};
}
