// Fuzz target: the reflection-file reader on any bytes; every input must end in a result, never a crash.
#include <cstddef>                 // for size_t
#include <cstdint>                 // for uint8_t
#include "core/planegroups.h"      // for fill_group_table
#include "core/reflection_file.h"  // for parse_reflection_file

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool table_ready = (fill_group_table(), true);
  (void)table_ready;
  parse_reflection_file(reinterpret_cast<const char *>(data), size);
  return 0;
}
