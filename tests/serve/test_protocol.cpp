// The page's event lines and the picture records' headers: what is taken, what is refused.
#include <gtest/gtest.h>  // for TEST, EXPECT_EQ
#include <cstring>                     // for std::memcpy
#include "display/gl/gl.h"             // for the device codes
#include "display/gl/page_protocol.h"  // for decode_page_event, decode_page_record

TEST(PageEvents, WellFormedLinesAreTaken) {
  const struct {
    const char *line;
    PageEvent::Kind kind;
    int device, x, y;
  } cases[] = {
      {"d 103 370 5", PageEvent::Press, LEFTMOUSE, 370, 5},
      {"u 102 0 0", PageEvent::Release, MIDDLEMOUSE, 0, 0},
      {"d 146 10 20", PageEvent::Press, F1KEY, 10, 20},
      {"d 157 10 20", PageEvent::Press, F12KEY, 10, 20},
      {"d 200 1279 1023", PageEvent::Press, WHEELUP, 1279, 1023},
      {"m 8191 8191", PageEvent::Move, 0, 8191, 8191},
  };
  for (const auto &c : cases) {
    PageEvent e;
    ASSERT_TRUE(decode_page_event(c.line, &e)) << c.line;
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.device, c.device) << c.line;
    EXPECT_EQ(e.x, c.x) << c.line;
    EXPECT_EQ(e.y, c.y) << c.line;
    // Written again, the same line (with its newline).
    EXPECT_EQ(encode_page_event(e), std::string(c.line) + "\n");
  }
}

TEST(PageEvents, AnythingElseIsRefused) {
  const char *cases[] = {
      "",                  // empty
      "d 103 370",         // a number missing
      "d 103 370 5 6",     // one too many
      "m 1 2 3",           // a move has no device
      "d 103  370 5",      // two spaces
      "d 103 370 5 ",      // trailing space
      " d 103 370 5",      // leading space
      "d 103 -1 5",        // a sign
      "d 103 8192 5",      // past the largest coordinate
      "d 103 370 99999",   // past it, five digits
      "d 103 370 100000",  // six digits
      "d 1 370 5",         // no such device
      "d 145 370 5",       // just below F1
      "d 158 370 5",       // just above F12
      "d 0 370 5",         // no device
      "x 103 370 5",       // unknown kind
      "d 103 37a 5",       // not a number
      "d 103 0370 5",      // a leading zero
      "d 0103 370 5",      // in the device too
      "d 103 370 5\n",     // the newline is not part of a line
      "d\0 103 370 5",     // NUL
  };
  for (const char *line : cases) {
    PageEvent e;
    EXPECT_FALSE(decode_page_event(line, &e)) << "\"" << line << "\"";
  }
  PageEvent e;
  EXPECT_FALSE(decode_page_event(std::string_view("d 103 3\0 5", 10), &e));
  EXPECT_FALSE(decode_page_event(std::string(40, '1'), &e));
}

namespace {
std::string header(std::initializer_list<uint32_t> words) {
  std::string bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(w >> (8 * i) & 0xff));
  return bytes;
}
}  // namespace

TEST(PageRecords, HeadersWithinTheWindowAreTakenAndNothingElse) {
  const struct {
    std::string bytes;
    bool ok;
    size_t payload;
  } cases[] = {
      {header({'C', 0, 0, 0, 0, 0, 0}), true, 768},
      {header({'C', 1, 0, 0, 0, 0, 0}), false, 0},
      {header({'F', 1280, 1024, 0, 0, 1280, 1024}), true, 1280u * 1024},
      {header({'F', 1280, 1024, 1279, 1023, 1, 1}), true, 1},
      {header({'F', 1280, 1024, 1279, 1023, 2, 1}), false, 0},          // one column past the right edge
      {header({'F', 1280, 1024, 0, 1, 1280, 1024}), false, 0},          // one row past the bottom
      {header({'F', 1280, 1024, 0, 0, 0, 1}), false, 0},                // empty
      {header({'F', 8193, 10, 0, 0, 1, 1}), false, 0},                  // window too wide
      {header({'F', 0, 10, 0, 0, 1, 1}), false, 0},                     // no window
      {header({'F', 10, 10, 1, 1, 0xffffffffu, 2}), false, 0},          // a width that would wrap a sum
      {header({'F', 10, 10, 0xffffffffu, 0, 1, 1}), false, 0},          // a corner far outside
      {header({'X', 10, 10, 0, 0, 1, 1}), false, 0},                    // unknown kind
  };
  for (const auto &c : cases) {
    PageMessage r;
    size_t payload = 0;
    EXPECT_EQ(decode_page_record(reinterpret_cast<const unsigned char *>(c.bytes.data()), &r, &payload), c.ok);
    if (c.ok) {
      EXPECT_EQ(payload, c.payload);
    }
  }
  // The encoder's header reads back.
  PageMessage frame{'F', 800, 600, 10, 20, 30, 40};
  const std::string bytes = encode_page_record(frame);
  ASSERT_EQ(bytes.size(), PAGE_RECORD_HEADER);
  EXPECT_EQ(bytes, header({'F', 800, 600, 10, 20, 30, 40}));
}
