// Fuzz target: the mmCIF conversion, gemmi's CIF parser included, on any file content; the zone asked
// for turns with the input's size.
#include <cstddef>         // for size_t
#include <cstdint>         // for uint8_t
#include <string>          // for std::string
#include <unistd.h>        // for unlink
#include "conversion.h"    // for private_directory, write_bytes, check_outcome, fuzz_answer
#include "import/mmcif.h"  // for convert_mmcif

namespace {
std::string input, target;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string dir = private_directory("fuzz_mmcif");
  input = dir + "/data.cif";
  target = dir + "/from_cif.in";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  write_bytes(input, data, size);
  unlink(target.c_str());
  fuzz_zone = static_cast<int>(size % 3) + 1;
  check_outcome(convert_mmcif(input, target, fuzz_answer), target);
  return 0;
}
