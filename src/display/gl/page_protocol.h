// The messages between a browser page and a program that draws to it: the page's input events (one
// short text line each) and the program's pictures (a binary record of a changed rectangle).
#pragma once
#include <cstddef>      // for size_t
#include <cstdint>      // for uint32_t
#include <string>       // for std::string
#include <string_view>  // for std::string_view

// An input event of the page, in window pixels counted from the lower left.
struct PageEvent {
  enum Kind : char { Press = 'd', Release = 'u', Move = 'm' } kind = Move;
  int device = 0;  // a button, key or wheel code of display/gl/gl.h (Press and Release)
  int x = 0, y = 0;
};

// Longest event line, without its newline; a longer line is refused whole.
constexpr size_t PAGE_EVENT_MAX = 31;
// Largest window coordinate an event may carry.
constexpr int PAGE_MAX_COORDINATE = 8191;

// Reads one event line ("d DEVICE X Y", "u DEVICE X Y" or "m X Y", single spaces, plain decimal numbers
// without leading zeros, no newline): false for anything else, a device the window does not have among them.
bool decode_page_event(std::string_view text, PageEvent *event);
// The line of an event, newline included.
std::string encode_page_event(const PageEvent &event);

// A picture record: a fixed header of seven little-endian 32-bit words, then its payload.
//   kind 'C' (colours): payload 768 bytes, red, green, blue of the 256 colour indices; the rest 0.
//   kind 'F' (frame): the window is width x height; the rectangle of w x h pixels whose top-left
//   corner is (x, top), counted from the window's top left, follows as colour indices, top row first.
struct PageMessage {
  uint32_t kind = 0, width = 0, height = 0, x = 0, top = 0, w = 0, h = 0;
};
constexpr size_t PAGE_RECORD_HEADER = 28;
constexpr uint32_t PAGE_MAX_SIDE = 8192;
constexpr uint32_t PAGE_COLOURS = 'C', PAGE_FRAME = 'F';

// The header's bytes of a record.
std::string encode_page_record(const PageMessage &record);
// Reads a header from PAGE_RECORD_HEADER bytes: false unless its kind is known and its rectangle lies
// inside a window of sides 1 to PAGE_MAX_SIDE; *payload is then the number of bytes that follow.
bool decode_page_record(const unsigned char *bytes, PageMessage *record, size_t *payload);
