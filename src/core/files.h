// Reading and writing whole files safely: the one way the program opens a file it reads, and the one
// way it replaces a file (or a pair of files) it writes.
#pragma once
#include <cstddef>     // for size_t
#include <cstdio>      // for FILE
#include <functional>  // for std::function
#include <string>      // for std::string

// The reason open_regular gives for a name that does not exist.
constexpr char NO_SUCH_FILE[] = "no such file";

// Opens a regular file for reading without blocking; -1 when it cannot be opened or is no regular file
// (a directory, a device such as /dev/zero or a FIFO would give no data, or none ever; the open does not
// wait for a FIFO's writer), with the reason in why when it is given ("no such file", "a directory, not
// a file", "not a regular file" or the system's reason).
int open_regular(const char *name, std::string *why = nullptr);

// Reads the rest of the open file fd into content, at most cap bytes, and closes fd: false, with the
// reason in why, when reading fails or the file is larger than cap.
bool read_open_file(int fd, size_t cap, std::string *content, std::string *why);

// Reads the whole regular file name into content, at most cap bytes: false, with the reason in why
// (one of open_regular's, "larger than 16 MB", a read error), when it cannot.
bool read_regular_file(const char *name, size_t cap, std::string *content, std::string *why);

// The text of an errno value for a message, or a plain one when the call left none.
std::string error_text(int error);

// What write_file_atomically does with a file that is at name already.
struct WriteOptions {
  bool keep_link_and_mode = false;  // a symbolic link at name stays and its target is replaced, with the
                                    // permissions the target had (else a link is replaced by the file)
  bool new_only = false;            // never replaces: fails with EEXIST when name exists by the time the
                                    // file is complete, even when another process has just made it
};

// Writes name through body into a new temporary file beside it, on the disk (fsync) before it is
// renamed over name, so a failure (a full disk, say) leaves no half-written file, no temporary file,
// and an earlier name as it was. false with the reason in why and its errno in *error (when given).
bool write_file_atomically(const char *name, const std::function<void(FILE *)> &body, std::string *why,
                           const WriteOptions &options = {}, int *error = nullptr);
// The same for a body that can fail on its own account: false from body, with its reason in why (and
// errno 0), is a failure like a write error.
bool write_file_atomically_checked(const char *name, const std::function<bool(FILE *, std::string *)> &body,
                                   std::string *why, const WriteOptions &options = {}, int *error = nullptr);

// Writes text[i] to name[i] (i = 0, 1) as one: each first into a temporary file beside it, on the disk,
// then both renamed into place. A failure (a full disk, a file-size limit) leaves both names as they were
// and no temporary file: false with the name that failed in *failed and the reason in why.
bool write_pair_atomically(const std::string name[2], const std::string text[2], std::string *failed, std::string *why);

// Writes through body the first of the names format gives the numbers 1 .. most (one %d) whose file does
// not exist, as write_file_atomically does with new_only: a file another run makes meanwhile is passed
// over, never replaced. The name written, or the one that failed, goes to name; false with the reason in
// why when it cannot be written, or with why empty when every number is taken.
bool write_next_numbered(const char *format, int most, const std::function<bool(FILE *, std::string *)> &body,
                         std::string *name, std::string *why);
