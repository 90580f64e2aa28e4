// Two files written as one. The second rename can fail only in ways a rename fails (a name taken by a
// directory meanwhile): the first is then put back by exchanging it with the file it replaced.
#include "exercise/pair.h"
#include <cerrno>      // for errno, EINTR
#include <cstdio>      // for rename, renameat2, RENAME_EXCHANGE
#include <cstdlib>     // for mkstemp
#include <fcntl.h>     // for AT_FDCWD
#include <sys/stat.h>  // for fchmod, umask, lstat
#include <unistd.h>    // for write, fsync, close, unlink
#include "core/files.h"  // for error_text

namespace {

// Writes text into a new temporary file beside name; its name goes to temp. false with errno set.
bool write_temporary(const std::string &name, const std::string &text, std::string *temp) {
  const size_t slash = name.rfind('/');
  *temp = name + ".XXXXXX";
  temp->insert(slash == std::string::npos ? 0 : slash + 1, ".");
  const int fd = mkstemp(&(*temp)[0]);
  if (fd < 0) {
    temp->clear();
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      close(fd);
      errno = e;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return false;
  }
  return close(fd) == 0;
}

}  // namespace

bool write_pair(const std::string name[2], const std::string text[2], std::string *failed, std::string *why) {
  std::string temp[2];
  for (int i = 0; i < 2; ++i)
    if (!write_temporary(name[i], text[i], &temp[i])) {
      *why = error_text(errno);
      *failed = name[i];
      for (int j = 0; j <= i; ++j)
        if (!temp[j].empty()) unlink(temp[j].c_str());
      return false;
    }
  // The first goes into place; an earlier file of that name is kept under the temporary name until the
  // second is in place too.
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
