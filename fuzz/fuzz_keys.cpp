// Fuzz target: the keys-file parser (the stored combinations and the last session's signs), on any bytes.
#include <cmath>                  // for std::isfinite, std::fabs
#include <cstddef>                // for size_t
#include <cstdint>                // for uint8_t
#include <cstdlib>                // for abort
#include "interact/keys_file.h"   // for parse_keys_file, KeysContent, KEPT_SESSION

namespace {
KeysContent content;  // large: kept out of the stack
constexpr float F000_LIMIT = 5109.0f;  // 100 max|F| of a data set whose largest |F| is 51.09
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int bad_line = -1;
  if (!parse_keys_file(reinterpret_cast<const char *>(data), size, F000_LIMIT, &content, &bad_line)) {
    if (bad_line < 1) std::abort();  // a refused file names its first bad line
    return 0;
  }
  // An accepted file: bounded counts, signs of +1, -1 or 0, F(000) within a click's reach.
  if (bad_line != 0 || content.nof_unique < 1 || content.nof_unique >= MAX_REFL) std::abort();
  for (int r = 0; r <= KEPT_SESSION; ++r) {
    if (!content.filled[r]) continue;
    if (!std::isfinite(content.f000[r]) || std::fabs(content.f000[r]) > F000_LIMIT) std::abort();
    for (int u = 0; u < content.nof_unique; ++u)
      if (content.signs[r][u] < -1 || content.signs[r][u] > 1) std::abort();
  }
  return 0;
}
