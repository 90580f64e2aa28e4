// Fuzz target: the messages between a browser page and its session, on any bytes: the page's event
// lines (as the server and the page face read them) and the picture records' headers.
#include <cstddef>                     // for size_t
#include <cstdint>                     // for uint8_t
#include <cstdlib>                     // for abort
#include <string_view>                 // for std::string_view
#include "display/gl/page_protocol.h"  // for decode_page_event, encode_page_event, decode_page_record

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  PageEvent event;
  if (decode_page_event(text, &event)) {
    // A line taken is written back the same, and stays inside the window's bounds.
    if (encode_page_event(event) != std::string(text) + "\n") std::abort();
    if (event.x < 0 || event.y < 0 || event.x > PAGE_MAX_COORDINATE || event.y > PAGE_MAX_COORDINATE) std::abort();
  }
  if (size >= PAGE_RECORD_HEADER) {
    PageMessage record;
    size_t payload = 0;
    if (decode_page_record(data, &record, &payload) && record.kind == PAGE_FRAME) {
      // The rectangle lies in the window: every pixel of it can be placed.
      if (static_cast<uint64_t>(record.x) + record.w > record.width || static_cast<uint64_t>(record.top) + record.h > record.height ||
          payload != static_cast<size_t>(record.w) * record.h || record.width > PAGE_MAX_SIDE || record.height > PAGE_MAX_SIDE)
        std::abort();
    }
  }
  return 0;
}
