// Fuzz target: reflection files in the small-molecule CIF of journals (SHELX .fcf loops, the HKLF text
// of a structure CIF with its .res text) through the CIF conversion, read as a .hkl whose first line makes
// it CIF; the zone asked for turns with the input's size.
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
  const std::string dir = private_directory("fuzz_journal");
  input = dir + "/data.hkl";
  target = dir + "/from_hkl.in";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  write_bytes(input, data, size);
  unlink(target.c_str());
  fuzz_zone = static_cast<int>(size % 3) + 1;
  check_outcome(convert_mmcif(input, target, fuzz_answer), target);
  return 0;
}
