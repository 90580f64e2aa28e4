// Fuzz target: the signs file parser (the true signs that key K and the ranking compare with), on any bytes.
#include <cstddef>             // for size_t
#include <cstdint>             // for uint8_t
#include <cstdlib>             // for abort
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/signs_file.h"   // for parse_signs, TrueSign, MAX_SIGN_INDEX
#include "core/state.h"        // for MAX_REFL

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<TrueSign> signs;
  int line = -1;
  std::string why;
  if (!parse_signs(reinterpret_cast<const char *>(data), size, &signs, &line, &why)) {
    if (line < 1 || why.empty()) std::abort();  // a refused text names its bad line
    return 0;
  }
  // An accepted text: at most a table's worth of signs, each +1 or -1 with bounded indices, lines in order.
  if (signs.size() > static_cast<size_t>(MAX_REFL)) std::abort();
  int last = 0;
  for (const TrueSign &s : signs) {
    if ((s.sign != 1 && s.sign != -1) || s.h > MAX_SIGN_INDEX || s.h < -MAX_SIGN_INDEX || s.k > MAX_SIGN_INDEX ||
        s.k < -MAX_SIGN_INDEX || s.line <= last)
      std::abort();
    last = s.line;
  }
  return 0;
}
