// Fuzz target: the SHELX conversion on any pair of files. The bytes up to the first NUL are the
// instruction file, the rest the reflection file; the zone asked for turns with the input's size.
#include <cstddef>             // for size_t
#include <cstdint>             // for uint8_t
#include <cstring>             // for memchr
#include <string>              // for std::string
#include <unistd.h>            // for unlink
#include "conversion.h"        // for private_directory, write_bytes, check_outcome, fuzz_answer
#include "import/shelx.h"      // for convert_shelx

namespace {
std::string ins, hkl, target;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string dir = private_directory("fuzz_shelx");
  ins = dir + "/data.ins";
  hkl = dir + "/data.hkl";
  target = dir + "/from_hkl.in";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t *split = static_cast<const uint8_t *>(std::memchr(data, 0, size));
  const size_t ins_size = split ? static_cast<size_t>(split - data) : size;
  write_bytes(ins, data, ins_size);
  write_bytes(hkl, split ? split + 1 : data + size, split ? size - ins_size - 1 : 0);
  unlink(target.c_str());
  fuzz_zone = static_cast<int>(size % 3) + 1;
  check_outcome(convert_shelx(hkl, target, fuzz_answer), target);
  return 0;
}
