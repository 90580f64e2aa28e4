// The page's event lines and the picture records: both ends of the pipe and the page read them here.
#include "display/gl/page_protocol.h"
#include "display/gl/gl.h"  // for the device codes

namespace {

// The devices a page may press: those of the window.
constexpr int page_devices[] = {
    LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE, ESCKEY, HKEY, SPACEKEY, LEFTARROWKEY, DOWNARROWKEY, RIGHTARROWKEY,
    UPARROWKEY, RKEY, GKEY, BKEY, MKEY, TKEY, OKEY, LEFTSHIFTKEY, RIGHTSHIFTKEY, UKEY, YKEY, LKEY, IKEY, AKEY,
    DKEY, WKEY, KKEY, WHEELUP, WHEELDOWN,
};

bool known_device(int device) {
  if (device >= F1KEY && device <= F12KEY) return true;
  for (int d : page_devices)
    if (d == device) return true;
  return false;
}

// A plain decimal number of at most 5 digits at text[*at] (no leading zero: one way to write each value),
// ending at a space or the end; *at moves past it.
bool number(std::string_view text, size_t *at, int *value) {
  size_t i = *at;
  if (i + 1 < text.size() && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') return false;
  int v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - *at < 5) v = v * 10 + (text[i++] - '0');
  if (i == *at || (i < text.size() && text[i] != ' ')) return false;
  *at = i;
  *value = v;
  return true;
}

void put32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool decode_page_event(std::string_view text, PageEvent *event) {
  if (text.size() < 5 || text.size() > PAGE_EVENT_MAX || text[1] != ' ') return false;
  PageEvent e;
  size_t at = 2;
  switch (text[0]) {
    case 'd':
    case 'u':
      e.kind = static_cast<PageEvent::Kind>(text[0]);
      if (!number(text, &at, &e.device) || at == text.size() || !known_device(e.device)) return false;
      ++at;
      break;
    case 'm':
      e.kind = PageEvent::Move;
      break;
    default:
      return false;
  }
  if (!number(text, &at, &e.x) || at == text.size()) return false;
  ++at;
  if (!number(text, &at, &e.y) || at != text.size()) return false;
  if (e.x > PAGE_MAX_COORDINATE || e.y > PAGE_MAX_COORDINATE) return false;
  *event = e;
  return true;
}

std::string encode_page_event(const PageEvent &e) {
  std::string line(1, static_cast<char>(e.kind));
  if (e.kind != PageEvent::Move) line += " " + std::to_string(e.device);
  return line + " " + std::to_string(e.x) + " " + std::to_string(e.y) + "\n";
}

std::string encode_page_record(const PageMessage &r) {
  std::string out;
  for (uint32_t v : {r.kind, r.width, r.height, r.x, r.top, r.w, r.h}) put32(out, v);
  return out;
}

bool decode_page_record(const unsigned char *bytes, PageMessage *record, size_t *payload) {
  PageMessage r;
  uint32_t *fields[] = {&r.kind, &r.width, &r.height, &r.x, &r.top, &r.w, &r.h};
  for (int i = 0; i < 7; ++i) *fields[i] = get32(bytes + 4 * i);
  if (r.kind == PAGE_COLOURS) {
    if (r.width || r.height || r.x || r.top || r.w || r.h) return false;
    *payload = 768;
  } else if (r.kind == PAGE_FRAME) {
    // Each bound alone first, so that no sum below can wrap.
    if (r.width < 1 || r.width > PAGE_MAX_SIDE || r.height < 1 || r.height > PAGE_MAX_SIDE) return false;
    if (r.x >= r.width || r.top >= r.height || r.w < 1 || r.h < 1 || r.w > r.width - r.x || r.h > r.height - r.top)
      return false;
    *payload = static_cast<size_t>(r.w) * r.h;
  } else {
    return false;
  }
  *record = r;
  return true;
}
