// The CCP4 library in a child process: the child's calls into the library, and the parent's reading of
// what it sends, with a time limit on its silence.
#include "mtz/mtz_library.h"
#include <cerrno>              // for errno, EINTR
#include <cmath>               // for round, fabs
#include <csignal>             // for signal, kill, SIGKILL
#include <cstdio>              // for fflush, snprintf
#include <cstdlib>             // for atexit
#include <cstring>             // for memset
#include <fcntl.h>             // for open, O_RDWR
#include <poll.h>              // for poll, pollfd
#include <sys/wait.h>          // for waitpid
#include <unistd.h>            // for close, fork, pipe, read, write, dup2, _exit
#include <vector>              // for std::vector
#include "import/zone_file.h"  // for refusal
#include "mtz/mtz_refusals.h"  // for INDICES_NOT_WHOLE

// The CCP4 library's Fortran entry points (libccp4f). CHARACTER lengths follow as trailing hidden
// arguments; LOGICAL is a 4-byte unsigned int, 1 for true.
extern "C" {
void mtzini_(void);
void lropen_(int *mindx, const char *filename, int *iprint, int *ifail, size_t filename_len);
void lrcell_(int *mindx, float cell[6]);
void lrsymi_(int *mindx, int *nsympx, char *ltypex, int *nspgrx, char *spgrnx, char *pgnamx, size_t ltypex_len,
             size_t spgrnx_len, size_t pgnamx_len);
void msymlb_(int *ist, int *lspgrp, char *namspg, char *nampg, int *nsymp, int *nsym, float rsym[192][4][4],
             size_t namspg_len, size_t nampg_len);
void asuset_(char *spgnam, int *numsgp, char *pgname, int *msym, float rrsym[192][4][4], int *msymp, int *mlaue,
             unsigned int *lprint, size_t spgnam_len, size_t pgname_len);
void lrrefl_(int *mindx, float *resol, float adata[], unsigned int *eof);
void lrrefm_(int *mindx, unsigned int logmiss[]);
}

namespace {

constexpr int NAME_LENGTH = 10;            // space-group and point-group name fields
constexpr double INDEX_TOLERANCE = 0.001;  // an index further than this from a whole number is refused
constexpr uint32_t BATCH = 512;            // records sent at once

constexpr int CHILD_EXITED = 3;  // the library called exit()
void child_exit() { _exit(CHILD_EXITED); }

void send(int fd, const void *data, size_t n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(CHILD_EXITED);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

[[noreturn]] void run_library(int out, const std::string &name, const Layout &layout) {
  // The library's own messages and its crashes are the parent's to report.
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
  std::atexit(child_exit);  // an exit() inside the library ends here, before the handlers inherited from the parent

  // The library opens the value of an environment variable named like the file (a logical
  // name); a path with a directory part never is one.
  const std::string path = name[0] == '/' ? name : "./" + name;
  int mindx = 1, iprint = 0, ifail = 0;
  mtzini_();
  lropen_(&mindx, path.c_str(), &iprint, &ifail, path.size());
  Opened opened{ifail, {0, 0, 0, 0, 0, 0}, 0};
  if (ifail != -1) {
    lrcell_(&mindx, opened.cell);
    int nsymp = 0, spacegroup = 0;
    char lattice = ' ';
    char spacegroup_name[NAME_LENGTH], pointgroup_name[NAME_LENGTH];
    std::memset(spacegroup_name, ' ', NAME_LENGTH);
    std::memset(pointgroup_name, ' ', NAME_LENGTH);
    lrsymi_(&mindx, &nsymp, &lattice, &spacegroup, spacegroup_name, pointgroup_name, 1, NAME_LENGTH, NAME_LENGTH);
    opened.spacegroup = spacegroup;
  }
  send(out, &opened, sizeof opened);
  if (ifail == -1 || opened.spacegroup == 0) _exit(0);

  static float rsym[MAX_SYMOPS][4][4];
  int unit = 1, laue = 0, nsymp = 0, nsym = 0, spacegroup = opened.spacegroup;
  unsigned int print_flag = 0;
  char spacegroup_name[NAME_LENGTH], pointgroup_name[NAME_LENGTH];
  std::memset(spacegroup_name, ' ', NAME_LENGTH);
  std::memset(pointgroup_name, ' ', NAME_LENGTH);
  msymlb_(&unit, &spacegroup, spacegroup_name, pointgroup_name, &nsymp, &nsym, rsym, NAME_LENGTH, NAME_LENGTH);
  asuset_(spacegroup_name, &spacegroup, pointgroup_name, &nsym, rsym, &nsymp, &laue, &print_flag, NAME_LENGTH,
          NAME_LENGTH);
  const Symmetry symmetry{nsym};
  send(out, &symmetry, sizeof symmetry);

  std::vector<float> values(static_cast<size_t>(layout.ncol));
  std::vector<unsigned int> missing(static_cast<size_t>(layout.ncol));
  std::vector<Record> batch;
  batch.reserve(BATCH);
  const auto flush = [&] {
    const uint32_t count = static_cast<uint32_t>(batch.size());
    send(out, &count, sizeof count);
    send(out, batch.data(), batch.size() * sizeof(Record));
    batch.clear();
  };
  float resolution = 0.0f;
  unsigned int end = 0;
  lrrefl_(&mindx, &resolution, values.data(), &end);
  while (!end) {
    lrrefm_(&mindx, missing.data());
    const size_t f = static_cast<size_t>(layout.f_column), sigma = static_cast<size_t>(layout.sigma_column);
    batch.push_back(Record{{values[0], values[1], values[2]},
                           values[f],
                           values[sigma],
                           resolution,
                           static_cast<uint8_t>(missing[f] != 0),
                           static_cast<uint8_t>(missing[sigma] != 0)});
    if (batch.size() == BATCH) flush();
    lrrefl_(&mindx, &resolution, values.data(), &end);
  }
  if (!batch.empty()) flush();
  flush();  // the count 0 that ends the records
  _exit(0);
}

std::string index_text(const float index[3]) {
  char text[120];
  std::snprintf(text, sizeof text, "%g %g %g", static_cast<double>(index[0]), static_cast<double>(index[1]),
                static_cast<double>(index[2]));
  return text;
}

}  // namespace

bool LibraryChild::start(const Layout &layout) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    run_library(fds[1], name_, layout);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return false;
  }
  fd_ = fds[0];
  return true;
}

bool LibraryChild::receive(void *data, size_t n) {
  char *p = static_cast<char *>(data);
  while (n > 0) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, seconds_ * 1000);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      silent_ = true;
      return false;
    }
    const ssize_t r = polled > 0 ? read(fd_, p, n) : -1;
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

std::string LibraryChild::failure() const {
  return damaged(name_, silent_ ? "the CCP4 library stopped responding while reading it"
                                : "the CCP4 library failed while reading it");
}

void LibraryChild::stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);  // it may have ended already: it stays a zombie until reaped below
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

std::string receive_records(LibraryChild &library, const Layout &layout, const std::string &name,
                            const std::function<void(const Record &)> &take) {
  long records = 0;
  std::vector<Record> batch;
  for (;;) {
    uint32_t count = 0;
    if (!library.receive(&count, sizeof count)) return library.failure();
    if (count == 0) break;
    if (count > BATCH || records + static_cast<long>(count) > layout.nref) return library.failure();
    batch.resize(count);
    if (!library.receive(batch.data(), count * sizeof(Record))) return library.failure();
    for (const Record &r : batch) {
      for (int i = 0; i < 3; ++i)
        if (!(std::fabs(r.index[i] - std::round(r.index[i])) <= INDEX_TOLERANCE))
          return refusal(name + " holds the reflection " + index_text(r.index) + INDICES_NOT_WHOLE);
      take(r);
    }
    records += count;
  }
  library.stop();
  if (records != layout.nref) return damaged(name, "the CCP4 library read a different number of reflections");
  return "";
}
