// Fuzz target: the input-script parser of the graphics layer, on any text.
#include <cstddef>                   // for size_t
#include <cstdint>                   // for uint8_t
#include <cstdlib>                   // for abort
#include <string>                    // for std::string
#include "display/gl/gl_internal.h"  // for script_try_parse, script_clear

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string error;
  // A refused script names itself and the line; an accepted one leaves no message.
  if (gl_detail::script_try_parse("fuzz.script", text, &error)) {
    if (!error.empty()) std::abort();
  } else if (error.rfind("Input script fuzz.script, line ", 0) != 0) {
    std::abort();
  }
  gl_detail::script_clear();
  return 0;
}
