// Reading and writing whole files safely.
#include "core/files.h"
#include <cerrno>      // for errno, EINTR, ENOENT, ELOOP, ENAMETOOLONG, EEXIST
#include <climits>     // for PATH_MAX
#include <cstdio>      // for fdopen, fwrite, fflush, ferror, fclose, rename, renameat2, RENAME_NOREPLACE,
                       // RENAME_EXCHANGE, snprintf
#include <cstdlib>     // for mkstemp
#include <cstring>     // for strerror
#include <fcntl.h>     // for open, O_RDONLY, O_NONBLOCK, O_CLOEXEC, AT_FDCWD
#include <sys/stat.h>  // for stat, lstat, fstat, S_ISREG, S_ISDIR, S_ISLNK, fchmod, umask
#include <unistd.h>    // for read, readlink, close, fsync, unlink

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

// The file name stands for: name itself, or the end of its chain of symbolic links (which need not
// exist yet), relative links taken from the directory of the link. false with errno set when the
// chain loops or a link cannot be read.
static bool link_target(const char *name, std::string *target) {
  *target = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(target->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[4096];
    const ssize_t n = readlink(target->c_str(), link, sizeof link);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof link)) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    std::string next(link, static_cast<size_t>(n));
    const size_t slash = target->rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = target->substr(0, slash + 1) + next;
    *target = next;
  }
  errno = ELOOP;
  return false;
}

// Writes a new temporary file beside target through body, on the disk (fsync), ready to be renamed over
// target; its name goes to temp. On failure no temporary file is left, the reason is in why and *error
// holds its errno, or 0 when body failed on its own account.
static bool write_temporary(const std::string &target, bool keep_mode,
                            const std::function<bool(FILE *, std::string *)> &body, std::string *temp, std::string *why,
                            int *error) {
  *temp = target + ".XXXXXX";
  // A temporary name in the same directory, hidden when target has no directory part.
  const size_t slash = temp->rfind('/');
  temp->insert(slash == std::string::npos ? 0 : slash + 1, ".");
  const auto fail = [&](int e) {
    *why = error_text(e);
    *error = e;
    return false;
  };
  const int fd = mkstemp(&(*temp)[0]);
  if (fd < 0) return fail(errno);
  // mkstemp makes the file private; the output files get the usual permissions, a kept file its own.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat before;
  const bool kept = keep_mode && stat(target.c_str(), &before) == 0 && S_ISREG(before.st_mode);
  fchmod(fd, kept ? before.st_mode & 07777 : 0666 & ~mask);
  FILE *f = fdopen(fd, "w");
  if (!f) {
    const int e = errno;
    close(fd);
    unlink(temp->c_str());
    return fail(e);
  }
  errno = 0;
  std::string body_why;
  const bool made = body(f, &body_why);
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fd) == 0;
  int e = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && made) return true;
  unlink(temp->c_str());
  // A write error names its own reason, which is more telling than the body's account of it.
  if (!ok) return fail(e);
  *why = body_why;
  *error = 0;
  return false;
}

bool write_file_atomically(const char *name, const std::function<void(FILE *)> &body, std::string *why,
                           const WriteOptions &options, int *error) {
  return write_file_atomically_checked(
      name,
      [&body](FILE *f, std::string *) {
        body(f);
        return true;
      },
      why, options, error);
}

bool write_file_atomically_checked(const char *name, const std::function<bool(FILE *, std::string *)> &body,
                                   std::string *why, const WriteOptions &options, int *error) {
  auto refuse = [&](int e) {
    *why = error_text(e);
    if (error) *error = e;
    return false;
  };
  std::string target = name;
  if (options.keep_link_and_mode && !link_target(name, &target)) return refuse(errno);
  std::string temp;
  int e = 0;
  if (!write_temporary(target, options.keep_link_and_mode, body, &temp, why, &e)) {
    if (error) *error = e;
    return false;
  }
  // RENAME_NOREPLACE makes the check for an existing name and the rename one step.
  if ((options.new_only ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
                        : std::rename(temp.c_str(), target.c_str())) != 0) {
    e = errno;
    unlink(temp.c_str());
    return refuse(e);
  }
  return true;
}

bool write_pair_atomically(const std::string name[2], const std::string text[2], std::string *failed,
                           std::string *why) {
  std::string temp[2];
  for (int i = 0; i < 2; ++i) {
    int e = 0;
    const auto write_text = [&text, i](FILE *f, std::string *) {
      std::fwrite(text[i].data(), 1, text[i].size(), f);
      return true;
    };
    if (!write_temporary(name[i], false, write_text, &temp[i], why, &e)) {
      *failed = name[i];
      if (i == 1) unlink(temp[0].c_str());
      return false;
    }
  }
  // The first goes into place; an earlier file of that name is kept under the temporary name until the
  // second is in place too. The second rename can fail only in ways a rename fails (a name taken by a
  // directory meanwhile): the first is then put back by exchanging it with the file it replaced.
  struct stat info;
  const bool existed = lstat(name[0].c_str(), &info) == 0;
  bool exchanged = existed && renameat2(AT_FDCWD, temp[0].c_str(), AT_FDCWD, name[0].c_str(), RENAME_EXCHANGE) == 0;
  if (!exchanged && std::rename(temp[0].c_str(), name[0].c_str()) != 0) {
    *why = error_text(errno);
    *failed = name[0];
    unlink(temp[0].c_str());
    unlink(temp[1].c_str());
    return false;
  }
  if (std::rename(temp[1].c_str(), name[1].c_str()) != 0) {
    *why = error_text(errno);
    *failed = name[1];
    unlink(temp[1].c_str());
    if (exchanged) renameat2(AT_FDCWD, temp[0].c_str(), AT_FDCWD, name[0].c_str(), RENAME_EXCHANGE);
    if (exchanged || !existed) unlink(exchanged ? temp[0].c_str() : name[0].c_str());
    return false;
  }
  if (exchanged) unlink(temp[0].c_str());
  return true;
}

bool write_next_numbered(const char *format, int most, const std::function<bool(FILE *, std::string *)> &body,
                         std::string *name, std::string *why) {
  WriteOptions options;
  options.new_only = true;
  why->clear();
  for (int number = 1; number <= most; ++number) {
    char text[PATH_MAX];
    std::snprintf(text, sizeof text, format, number);
    *name = text;
    struct stat info;
    if (lstat(text, &info) == 0) continue;
    int error = 0;
    if (write_file_atomically_checked(text, body, why, options, &error)) return true;
    if (error != EEXIST) return false;
    why->clear();
  }
  return false;
}
