// What the fuzz targets of the data-file conversions share: a private temporary directory, the fuzzed
// bytes as a file, and the check of the outcome.
#pragma once
#include <algorithm>   // for std::max
#include <cstddef>     // for size_t
#include <cstdint>     // for uint8_t
#include <cstdio>      // for FILE, fopen, fwrite, fclose
#include <cstdlib>     // for abort, mkdtemp, abs, getenv, atexit
#include <filesystem>  // for std::filesystem::remove_all
#include <string>      // for std::string
#include <sys/stat.h>  // for stat
#include "core/files.h"            // for read_regular_file
#include "core/planegroups.h"      // for fill_group_table
#include "core/reflection_file.h"  // for parse_reflection_file
#include "core/state.h"            // for group, plane_group, refl, nof_refl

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

// Whether the program's reader takes the converted file, and the map's grid at the start (6 points per
// unit of the largest index, at most 1024) holds every copy the plane group's operators make.
inline bool program_takes(const std::string &path) {
  std::string content, why;
  if (!read_regular_file(path.c_str(), 1u << 26, &content, &why)) return false;
  fill_group_table();
  if (!parse_reflection_file(content.data(), content.size()).ok) return false;
  const int *ops = group[plane_group];
  for (int n = 0; n < nof_refl; ++n) {
    const int h = static_cast<int>(refl[n].h), k = static_cast<int>(refl[n].k);
    int largest = std::max(std::abs(h), std::abs(k));
    for (int j = 0; j < ops[0]; ++j) {
      const int *op = ops + 1 + 5 * j;
      largest = std::max({largest, std::abs(op[0] * h + op[1] * k), std::abs(op[2] * h + op[3] * k)});
    }
    if (largest * 6 > 1024) return false;
  }
  return true;
}

// Success leaves the converted file, which the program then reads; a failure leaves none and ends its
// message with "Abort.".
inline void check_outcome(const std::string &message, const std::string &target) {
  struct stat info;
  const bool written = stat(target.c_str(), &info) == 0;
  if (message.empty() != written) std::abort();
  if (!message.empty() && message.find("Abort.") == std::string::npos) std::abort();
  if (written && !program_takes(target)) std::abort();
}
