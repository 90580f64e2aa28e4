// Fuzz target: the signs file parser (the true signs that key K and the ranking compare with), on any bytes.
#include <cmath>               // for isfinite
#include <cstddef>             // for size_t
#include <cstdint>             // for uint8_t
#include <cstdlib>             // for abort
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/signs_file.h"   // for parse_signs, TrueSign, SignsHeader, MAX_SIGN_INDEX
#include "core/state.h"        // for MAX_REFL

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<TrueSign> signs;
  int line = -1;
  std::string why;
  SignsHeader head;
  if (!parse_signs(reinterpret_cast<const char *>(data), size, &signs, &line, &why, &head)) {
    if (line < 1 || why.empty()) std::abort();  // a refused text names its bad line
    return 0;
  }
  // What the head names: a plane group of the table, a cell of positive finite numbers, on a comment line
  // before the first sign.
  if (head.plane_group < 0 || head.plane_group > 17) std::abort();
  if (head.has_cell && !(std::isfinite(head.a) && std::isfinite(head.b) && std::isfinite(head.gamma) && head.a > 0 &&
                         head.b > 0 && head.gamma > 0))
    std::abort();
  if (head.line < 0 || (head.line > 0 && !signs.empty() && head.line >= signs.front().line)) std::abort();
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
