// What the fuzz targets of the data-file conversions share: a private temporary directory, the fuzzed
// bytes as a file, and the check of the outcome.
#pragma once
#include <cstddef>     // for size_t
#include <cstdint>     // for uint8_t
#include <cstdio>      // for FILE, fopen, fwrite, fclose
#include <cstdlib>     // for abort, mkdtemp, getenv, atexit
#include <filesystem>  // for std::filesystem::remove_all
#include <string>      // for std::string
#include <sys/stat.h>  // for stat

// The zone the fuzzed conversion is given at its question; each input sets it from its size.
inline int fuzz_zone = 1;
inline bool fuzz_answer(int *zone) {
  *zone = fuzz_zone;
  return true;
}

// A new directory for the files of this run, in the temporary folder (TMPDIR, else /tmp), never in the
// working one, removed when the fuzzer ends.
inline std::string private_directory(const char *prefix) {
  const char *tmp = std::getenv("TMPDIR");
  static std::string dir;
  dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
  if (!mkdtemp(&dir[0])) std::abort();
  std::atexit([] { std::filesystem::remove_all(dir); });
  return dir;
}

inline void write_bytes(const std::string &path, const uint8_t *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// Success leaves the converted file; a failure leaves none and ends its message with "Abort.".
inline void check_outcome(const std::string &message, const std::string &target) {
  struct stat info;
  const bool written = stat(target.c_str(), &info) == 0;
  if (message.empty() != written) std::abort();
  if (!message.empty() && message.find("Abort.") == std::string::npos) std::abort();
}
