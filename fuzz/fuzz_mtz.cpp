// Fuzz target: the MTZ conversion, header check and CCP4 library run included, on any file content.
// The library runs in a child process, so what it does with a bad file must come back as a message.
#include <cstddef>     // for size_t
#include <cstdint>     // for uint8_t
#include <cstdio>      // for FILE, fopen, fwrite, fclose
#include <cstdlib>     // for setenv, abort
#include <string>      // for std::string
#include <sys/stat.h>  // for stat
#include <unistd.h>    // for unlink
#include "conversion.h"  // for private_directory, program_takes
#include "mtz/mtz.h"   // for convert_mtz
#include "mtz/mtz_refusals.h"  // for MTZ_REFUSALS

namespace {

std::string input, target;  // the fuzzed file and the converted one, in a temporary directory of this run

bool answer_first_zone(int *zone) {
  *zone = 1;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("CLIBD", TAVELIN_CCP4_DATA, 0);
  setenv("SYMINFO", TAVELIN_CCP4_DATA "/syminfo.lib", 0);
  const std::string dir = private_directory("fuzz_mtz");
  input = dir + "/fuzz.mtz";
  target = dir + "/from_mtz.in";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = std::fopen(input.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
  unlink(target.c_str());
  const std::string message = convert_mtz(input, target, answer_first_zone, 2);
  // Success leaves the converted file; a failure leaves none and says so.
  struct stat info;
  const bool written = stat(target.c_str(), &info) == 0;
  if (message.empty() != written) std::abort();
  // A failure is one of the documented refusals.
  bool documented = message.empty();
  for (const char *refusal : MTZ_REFUSALS) documented = documented || message.find(refusal) != std::string::npos;
  if (!documented) std::abort();
  if (written && !program_takes(target)) std::abort();
  return 0;
}
