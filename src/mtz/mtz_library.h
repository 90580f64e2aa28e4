// The CCP4 library run in a child process: it reads the MTZ file and sends what it read through a pipe,
// so that its crash, its exit or its long silence becomes a message and the program's state stays untouched.
#pragma once
#include <cstddef>           // for size_t
#include <cstdint>           // for int32_t, uint8_t
#include <functional>        // for std::function
#include <string>            // for std::string
#include <sys/types.h>       // for pid_t
#include "mtz/mtz_header.h"  // for Layout

// What the child sends, in order: Opened; then, unless the open failed or the space group is 0, Symmetry;
// then the records.
struct Opened {
  int32_t ifail;  // -1 when the library could not open the file
  float cell[6];
  int32_t spacegroup;
};
struct Symmetry {
  int32_t nsym;
};
struct Record {
  float index[3];
  float f, sigma;
  float resolution;  // 1/d^2
  uint8_t f_missing, sigma_missing;
};

// The parent's side: receives what the child sends, stopping it when it stays silent too long.
class LibraryChild {
 public:
  LibraryChild(const std::string &name, int seconds) : name_(name), seconds_(seconds) {}
  ~LibraryChild() { stop(); }

  // Starts the child on the file checked into layout; false when no process can be started.
  bool start(const Layout &layout);
  // Reads exactly n bytes; false when the child ended or went silent first.
  bool receive(void *data, size_t n);
  // Why the child sent nothing more.
  std::string failure() const;
  // Stops the child and waits for its end.
  void stop();

 private:
  const std::string &name_;
  int seconds_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool silent_ = false;
};

// Receives every record the child sends, refusing one whose indices are not whole numbers, and hands
// each to take; then stops the child and checks that every record came. "" or the refusal.
std::string receive_records(LibraryChild &library, const Layout &layout, const std::string &name,
                            const std::function<void(const Record &)> &take);
