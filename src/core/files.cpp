// Reading and writing whole files safely.
#include "core/files.h"
#include <cerrno>      // for errno, EINTR, ENOENT
#include <cstdio>      // for fdopen, fflush, ferror, fclose, rename, snprintf
#include <cstdlib>     // for mkstemp
#include <cstring>     // for strerror
#include <fcntl.h>     // for open, O_RDONLY, O_NONBLOCK, O_CLOEXEC
#include <sys/stat.h>  // for fstat, S_ISREG, S_ISDIR, fchmod, umask
#include <unistd.h>    // for read, close, fsync, unlink

int open_regular(const char *name, std::string *why) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = errno == ENOENT ? NO_SUCH_FILE : error_text(errno);
    return -1;
  }
  struct stat info;
  const bool examined = fstat(fd, &info) == 0;
  if (!examined || !S_ISREG(info.st_mode)) {
    if (why) *why = !examined ? error_text(errno) : S_ISDIR(info.st_mode) ? "a directory, not a file" : "not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

std::string error_text(int error) { return error ? std::strerror(error) : "write error"; }

static std::string size_text(size_t cap) {
  char text[48];
  if (cap >= (1u << 30) && cap % (1u << 30) == 0)
    std::snprintf(text, sizeof text, "larger than %zu GB", cap >> 30);
  else if (cap >= (1u << 20) && cap % (1u << 20) == 0)
    std::snprintf(text, sizeof text, "larger than %zu MB", cap >> 20);
  else if (cap >= 1024 && cap % 1024 == 0)
    std::snprintf(text, sizeof text, "larger than %zu kB", cap >> 10);
  else
    std::snprintf(text, sizeof text, "larger than %zu bytes", cap);
  return text;
}

bool read_open_file(int fd, size_t cap, std::string *content, std::string *why) {
  content->clear();
  // The read stops at the cap, whatever size the file claims.
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || content->size() + static_cast<size_t>(n) > cap) {
      *why = n < 0 ? error_text(errno) : size_text(cap);
      close(fd);
      return false;
    }
    content->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool read_regular_file(const char *name, size_t cap, std::string *content, std::string *why) {
  const int fd = open_regular(name, why);
  return fd >= 0 && read_open_file(fd, cap, content, why);
}

bool write_file_atomically(const char *name, const std::function<void(FILE *)> &body, std::string *why) {
  std::string temp = std::string(name) + ".XXXXXX";
  // A temporary name in the same directory, hidden when name has no directory part.
  const size_t slash = temp.rfind('/');
  temp.insert(slash == std::string::npos ? 0 : slash + 1, ".");
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *why = error_text(errno);
    return false;
  }
  // mkstemp makes the file private; the output files get the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE *f = fdopen(fd, "w");
  if (!f) {
    *why = error_text(errno);
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  errno = 0;
  body(f);
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fd) == 0;
  int error = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), name) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *why = error_text(error);
  }
  return ok;
}
