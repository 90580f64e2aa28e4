// The FFT grid, the map arrays and the transform plan with FFTW's wisdom file.
#include "fourier/grid.h"
#include <cerrno>                 // for errno, EINTR, EAGAIN
#include <cmath>                  // for fabs, trunc
#include <cstdint>                // for SIZE_MAX
#include <cstdio>                 // for FILE, printf, snprintf, sscanf, fflush, rename
#include <cstdlib>                // for getenv
#include <cstring>                // for strchr, strlen, strnlen, memcpy
#include <string>                 // for std::string
#include <fcntl.h>                // for fcntl, O_NONBLOCK, O_CLOEXEC
#include <poll.h>                 // for poll
#include <signal.h>               // for kill, SIGKILL
#include <sys/prctl.h>            // for prctl, PR_SET_PDEATHSIG
#include <sys/wait.h>             // for waitpid, WIFEXITED
#include <unistd.h>               // for fork, pipe2, read, write, _exit
#include <srfftw.h>               // for rfftw3d_create_plan, rfftwnd_destroy_plan, wisdom import/export
#include "core/state.h"           // for refl, nof_refl, max_h, max_k, DETAIL, grid_x, grid_y, pinv, Fobs_1, Synth, LINE_SIZE
#include "core/fail.h"            // for showline, fail
#include "core/leave.h"           // for leave_if_asked
#include "core/files.h"           // for read_regular_file, write_file_atomically, NO_SUCH_FILE
#include "fourier/tensor.h"       // for f3tensor, free_f3tensor

void index_maxima() {
  max_h = max_k = max_h_axis = max_k_axis = 0;
  for (int n = 0; n < nof_refl; ++n) {
    const float ah = static_cast<float>(std::trunc(std::fabs(static_cast<double>(refl[n].h))));
    const float ak = static_cast<float>(std::trunc(std::fabs(static_cast<double>(refl[n].k))));
    if (ah > max_h) max_h = ah;
    if (ak > max_k) max_k = ak;
    if (ak == 0 && ah > max_h_axis) max_h_axis = ah;
    if (ah == 0 && ak > max_k_axis) max_k_axis = ak;
  }
  if (max_h_axis == 0) max_h_axis = max_h;
  if (max_k_axis == 0) max_k_axis = max_k;
}

// True when get_grid has a size for x points (x rounded to float, as there).
static bool grid_exists(double x) { return static_cast<float>(x) <= 1024; }

int get_grid(double x) {
  const float xf = static_cast<float>(x);
  if (xf < 0) fail("Negative number for grid size determination? Panic.\n\n");
  if (xf < 1) return 1;
  if (!grid_exists(x)) fail("\n\n\nGrid size greater than 1024 ??? Abort.\n\n");
  for (int n : good_numbers)
    if (static_cast<float>(n) >= xf) return n;
  return good_numbers[NOF_GOOD_NUMBERS - 1];
}

// Largest wisdom file read: the wisdom of every grid the program can plan takes a few kilobytes.
constexpr size_t MAX_WISDOM_BYTES = 1u << 20;

// The text of the wisdom file at path; false, with the message, when there is none to read.
// The library takes it in only in the child that learns the plan (see Learning): wisdom with an
// altered entry can end the process that imports it.
static bool read_wisdom(const std::string &path, std::string *text) {
  std::string why;
  if (read_regular_file(path.c_str(), MAX_WISDOM_BYTES, text, &why)) return true;
  if (why == NO_SUCH_FILE)
    std::printf("FFTW's wisdom file not present. It will be created.\n");
  else
    std::printf("FFTW's wisdom file %s can not be read (%s). Continue without wisdom.\n", path.c_str(), why.c_str());
  return false;
}

// Writes everything the library has learnt to path, whole or not at all.
static void save_wisdom(const std::string &path) {
  std::printf("Saving FFTW's wisdom file ...");
  std::string why;
  if (write_file_atomically(path.c_str(), [](FILE *out) { fftw_export_wisdom_to_file(out); }, &why))
    std::printf("\t\tdone.\n");
  else
    std::printf("Can not write FFTW's wisdom file (%s: %s). Continue ...\n", path.c_str(), why.c_str());
  std::fflush(stdout);
}

// The flags under which the library files the three transforms of the plan (FFTW 2.1.5, seen in its
// wisdom): the complex ones in place, the real one out of place, both as parts of a multi-dimensional
// plan. Wisdom filed under other flags is of no use to this plan.
constexpr int COMPLEX_FLAGS = FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM | FFTW_NO_VECTOR_RECURSE;
constexpr int REAL_FLAGS = FFTW_MEASURE | FFTW_USE_WISDOM | FFTW_NO_VECTOR_RECURSE;

// Whether wisdom text names the three transforms of the plan for nx by ny: the real one along
// x, the complex ones along y and along the dimension of 1, all backward with unit strides and
// under the plan's flags. Each entry reads "(n flags dir category istride ostride ...".
static bool wisdom_covers(const char *text, int nx, int ny) {
  bool real_x = false, complex_y = false, complex_1 = false;
  for (const char *at = std::strchr(text, '('); at; at = std::strchr(at + 1, '(')) {
    // sscanf measures the whole string it is given: a short copy keeps the walk linear in the text.
    char entry[80];
    const size_t length = strnlen(at, sizeof entry - 1);
    std::memcpy(entry, at, length);
    entry[length] = '\0';
    int n, flags, dir, category, istride, ostride;
    if (std::sscanf(entry, "(%d %d %d %d %d %d", &n, &flags, &dir, &category, &istride, &ostride) != 6) continue;
    if (dir != 1 || istride != 1 || ostride != 1) continue;
    if (category == 1 && flags == REAL_FLAGS && n == nx) real_x = true;
    if (category == 0 && flags == COMPLEX_FLAGS && n == ny) complex_y = true;
    if (category == 0 && flags == COMPLEX_FLAGS && n == 1) complex_1 = true;
  }
  return real_x && complex_y && complex_1;
}

// Whether the wisdom the library holds covers the plan for nx by ny.
static bool held_wisdom_covers(int nx, int ny) {
  char *text = fftw_export_wisdom_to_string();
  if (!text) return false;
  const bool covers = wisdom_covers(text, nx, ny);
  fftw_free(text);
  return covers;
}

namespace {
// The measured plan is learnt in a child process: the first map need not wait for it, a grid
// change can abandon it at once, the library's planner (not safe to run twice at a time) runs
// only once in this process, and wisdom that makes the library end the process costs only the
// child. The child first takes in the wisdom file and says in one byte whether the library read
// it ('y' or 'n'), then plans, then sends back all the wisdom it holds.
struct Learning {
  pid_t pid = -1;              // the child learning the plan, or -1
  int from_child = -1;         // read end of the pipe that brings its answers
  std::string got;             // what it has sent so far
  std::string path;            // the wisdom file
  bool with_file = false;      // the child took in the wisdom file (which could be what kills it)
};
Learning learning;

constexpr int PLANNER_DIED = 3;  // the child's status when the library gives up

void planner_died(const char *why) {
  const char prefix[] = "fftw: ";
  if (write(STDERR_FILENO, prefix, sizeof prefix - 1) < 0 || write(STDERR_FILENO, why, std::strlen(why)) < 0) {
  }
  _exit(PLANNER_DIED);
}

void send(int fd, const char *text, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    done += (size_t)n;
  }
}

// In the child: takes in the wisdom file's text (if any), measures the plan for nx by ny, and
// sends the verdict on the file and then all the wisdom to fd.
[[noreturn]] void learn_in_child(int nx, int ny, const std::string *file, int fd, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  fftw_die_hook = planner_died;
  const char verdict = file && fftw_import_wisdom_from_string(file->c_str()) == FFTW_FAILURE ? 'n' : 'y';
  send(fd, &verdict, 1);
  rfftwnd_plan plan = rfftw3d_create_plan(1, ny, nx, FFTW_COMPLEX_TO_REAL,
                                          FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM);
  if (!plan) _exit(PLANNER_DIED);
  char *text = fftw_export_wisdom_to_string();
  if (!text) _exit(1);
  send(fd, text, std::strlen(text));
  _exit(0);
}

void start_learning(int nx, int ny, const std::string *file) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::fflush(stdout);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    learn_in_child(nx, ny, file, fds[1], parent);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  learning.pid = pid;
  learning.from_child = fds[0];
  learning.with_file = file != nullptr;
  learning.got.clear();
}

// Ends the child and forgets it; kill_it for a child whose plan is no longer wanted.
// Returns the child's status (as waitpid gives it).
int end_child(bool kill_it) {
  if (kill_it) kill(learning.pid, SIGKILL);
  int status = 0;
  while (waitpid(learning.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(learning.from_child);
  learning.pid = -1;
  learning.from_child = -1;
  return status;
}

// Reads what the child has sent, until at least `want` bytes (when blocking) or the end of its
// output. Returns true at the end of its output.
bool read_from_child(bool block, size_t want = SIZE_MAX) {
  char chunk[4096];
  while (learning.got.size() < want) {
    const ssize_t n = read(learning.from_child, chunk, sizeof chunk);
    if (n > 0) {
      learning.got.append(chunk, (size_t)n);
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return true;
    if (!block) return false;
    // In steps of a tenth of a second, so that a request to leave is seen while the plan is awaited.
    pollfd wait_for{learning.from_child, POLLIN, 0};
    poll(&wait_for, 1, 100);
    leave_if_asked();
  }
  return false;
}

// The wisdom file made the library end the child: it is kept aside for a look, and learning
// starts again without it.
void set_aside_wisdom() {
  const std::string aside = learning.path + ".bad";
  if (std::rename(learning.path.c_str(), aside.c_str()) == 0)
    std::printf("FFTW's wisdom file makes the planner fail: set aside as %s. Continue without wisdom.\n",
                aside.c_str());
  else
    std::printf("FFTW's wisdom file makes the planner fail. Continue without wisdom.\n");
  std::fflush(stdout);
  start_learning(grid_x, grid_y, nullptr);
}

// The child has finished: the measured plan from its wisdom (then saved), or the wisdom file set
// aside when it killed the child. Returns whether the measured plan is in place.
bool finish_learning() {
  const int status = end_child(false);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // The child's wisdom holds all of this process's (the same entries, which the library takes
    // again without change) and the file's, and the child took it in whole: so can this process.
    fftw_import_wisdom_from_string(learning.got.c_str() + 1);
    std::printf("FFTW is learning how to do FFTs ...");
    std::fflush(stdout);
    if (pinv) rfftwnd_destroy_plan(pinv);
    pinv = rfftw3d_create_plan(1, grid_y, grid_x, FFTW_COMPLEX_TO_REAL,
                               FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM);
    std::printf("\tdone.\n");
    save_wisdom(learning.path);
    return true;
  }
  if (learning.with_file) {
    set_aside_wisdom();
  } else {
    std::printf("FFTW could not learn how to do FFTs. Continue with an estimated plan.\n");
    std::fflush(stdout);
  }
  return false;
}
}  // namespace

// The grid size along one axis whose largest index is largest, at detail points per unit of it.
static int axis_grid(float largest, float detail) {
  const int n = get_grid(static_cast<double>(largest * detail));
  return n < MIN_GRID ? MIN_GRID : n;
}

void plan_fft() {
  grid_x = axis_grid(max_h, DETAIL);
  grid_y = axis_grid(max_k, DETAIL);

  Fobs_1 = f3tensor(1, 1, 1, grid_y, 1, grid_x + 2);
  Synth = f3tensor(1, 1, 1, 2 * grid_y, 1, 2 * grid_x);

  char message[LINE_SIZE];
  std::snprintf(message, sizeof message, "Grid for FFT will be %d %d along h and k.", grid_x, grid_y);
  showline(message);
  showline("FFTW is learning how to do FFTs ...");

  // A plan still being learnt belongs to the earlier grid.
  if (learning.pid > 0) end_child(true);

  // An empty or relative HOME names no home: the wisdom would go to the root of the file system, or
  // below wherever the program runs.
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') {
    learning.path = std::string(home) + "/.FFTW_wisdom";
  } else {
    std::printf(home ? "HOME is empty or relative : Will write FFTW's wisdom file in the current directory.\n"
                     : "HOME symbol missing : Will write FFTW's wisdom file in the current directory.\n");
    learning.path = ".FFTW_wisdom";
  }

  std::string file;
  const bool present = read_wisdom(learning.path, &file);
  bool covered = held_wisdom_covers(grid_x, grid_y) || (present && wisdom_covers(file.c_str(), grid_x, grid_y));
  start_learning(grid_x, grid_y, present ? &file : nullptr);
  if (present && learning.pid > 0) {
    // The verdict on the file comes at once.
    read_from_child(true, 1);
    if (learning.got.empty()) {
      end_child(false);
      set_aside_wisdom();
      covered = held_wisdom_covers(grid_x, grid_y);
    } else if (learning.got[0] == 'n') {
      std::printf("FFTW failed to read the wisdom file (%s). Continue without wisdom.%s\n", learning.path.c_str(), "");
    }
  }
  // With the wisdom for this grid the measured plan takes milliseconds: it is waited for, and
  // every map is the measured plan's. Otherwise the map is drawn at once from an estimated plan
  // (which needs no measuring and no wisdom) until the measured one is ready.
  if (covered && learning.pid > 0) {
    read_from_child(true);
    if (finish_learning()) return;
  }
  // The old plan belongs to the old grid; releasing it keeps a long session of grid changes flat.
  if (pinv) rfftwnd_destroy_plan(pinv);
  if (learning.pid > 0) {
    pinv = rfftw3d_create_plan(1, grid_y, grid_x, FFTW_COMPLEX_TO_REAL, FFTW_ESTIMATE | FFTW_IN_PLACE);
    return;
  }
  // No child could be started: learn here, as the program always did.
  if (present && fftw_import_wisdom_from_string(file.c_str()) == FFTW_FAILURE)
    std::printf("FFTW failed to read the wisdom file (%s). Continue without wisdom.%s\n", learning.path.c_str(), "");
  std::printf("FFTW is learning how to do FFTs ...");
  std::fflush(stdout);
  pinv = rfftw3d_create_plan(1, grid_y, grid_x, FFTW_COMPLEX_TO_REAL,
                             FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM);
  std::printf("\tdone.\n");
  save_wisdom(learning.path);
}

bool plan_being_learnt() {
  if (learning.pid < 0) return false;
  if (read_from_child(false)) finish_learning();
  return learning.pid > 0;
}

void wait_for_plan() {
  while (learning.pid > 0) {
    read_from_child(true);
    finish_learning();
  }
}

bool change_grid(int step) {
  // DETAIL moves on until the grid changes: a step to the same grid would only plan it again. The
  // grid grows with DETAIL, so a step down stops at 4 and a step up past 1024 points at the latest.
  float detail = DETAIL;
  for (;;) {
    detail = static_cast<float>(static_cast<double>(detail) + step);
    // A refused step leaves the arrays, the plan, the map and every sign as they are.
    if (step < 0 && detail < 4.0f) {
      // Above DETAIL 4 every axis is at its least size already (a step of DETAIL moves any larger one
      // past at least one allowed size).
      showline(DETAIL > 4.0f ? "No coarser grid: 64 by 64 points is the least."
                             : "No coarser grid: 4 points per index is the least.");
      return false;
    }
    if (!grid_exists(static_cast<double>(max_h * detail)) || !grid_exists(static_cast<double>(max_k * detail))) {
      showline("No finer grid: it would exceed 1024 points.");
      return false;
    }
    if (axis_grid(max_h, detail) != grid_x || axis_grid(max_k, detail) != grid_y) break;
  }
  free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
  free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
  Fobs_1 = Synth = nullptr;
  DETAIL = detail;
  plan_fft();
  return true;
}
