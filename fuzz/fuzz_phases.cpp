// Fuzz target: the phase-list parser (the text of a phased.out_N file read back), on any bytes.
#include <cstddef>               // for size_t
#include <cstdint>               // for uint8_t
#include <cstdlib>               // for abort
#include <cstring>               // for strlen
#include "output/phase_list.h"   // for parse_phase_list, PhaseList, PHASE_WHY_SIZE

namespace {
PhaseList list;  // large: kept out of the stack
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int bad_line = -1;
  char why[PHASE_WHY_SIZE];
  if (parse_phase_list(reinterpret_cast<const char *>(data), size, &list, &bad_line, why)) {
    // An accepted list: bounded, every entry a sign of a whole-numbered reflection with its rounding.
    if (bad_line != 0 || list.count < 0 || list.count > MAX_REFL) std::abort();
    for (int i = 0; i < list.count; ++i) {
      const PhaseEntry &e = list.entries[i];
      if ((e.sign != 1 && e.sign != -1) || !(e.F >= 0) || !(e.tolerance > 0) || e.line < 1 ||
          e.h < -100000 || e.h > 100000 || e.k < -100000 || e.k > 100000)
        std::abort();
    }
  } else if (bad_line < 1 || std::strlen(why) == 0 || std::strlen(why) >= PHASE_WHY_SIZE) {
    // A refused list names a line and says why.
    std::abort();
  }
  return 0;
}
