// The page face of the graphics layer: the window's place taken by a browser page behind a pipe pair
// (TAVELIN_PAGE=IN,OUT names the descriptors): changed rectangles of the picture go out, the page's
// events come in and become device changes as the window's events do.
#include <poll.h>                      // for poll
#include <unistd.h>                    // for read, write
#include <cerrno>                      // for errno, EINTR
#include <chrono>                      // for std::chrono::steady_clock
#include <csignal>                     // for signal, SIGPIPE
#include <cstdio>                      // for std::sscanf
#include <cstdlib>                     // for std::getenv, std::strtol
#include <cstring>                     // for std::memcmp
#include <string>                      // for std::string
#include <vector>                      // for std::vector
#include "core/leave.h"                // for ask_to_leave
#include "display/gl/gl.h"             // for device codes
#include "display/gl/gl_internal.h"    // for Devices, palette, press, release
#include "display/gl/page_protocol.h"  // for decode_page_event, encode_page_record

namespace gl_detail {

namespace {

int state = 0;  // 0 not looked at, 1 a page face, -1 none
int in_fd = -1, out_fd = -1;
int screen_w = 1280, screen_h = 1024;
std::string pending;                // bytes of an event line not yet complete
bool skipping = false;              // inside a line too long to be an event, until its newline
std::vector<unsigned char> shown;   // the picture as the page has it, bottom row first
int shown_w = 0, shown_h = 0;
const auto started = std::chrono::steady_clock::now();

// "A,B" with two descriptor numbers.
bool parse_fds(const char *text) {
  char *end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char *second = end + 1;
  const long b = std::strtol(second, &end, 10);
  if (end == second || *end || a < 0 || b < 0 || a > 1 << 20 || b > 1 << 20) return false;
  in_fd = static_cast<int>(a);
  out_fd = static_cast<int>(b);
  return true;
}

// Writes all of the bytes; a page gone away is a request to leave.
void send(const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ask_to_leave();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void apply(const PageEvent &e, Devices *devices, int height) {
  if (!devices) return;
  devices->x = e.x;
  devices->y = e.y < height ? e.y : height - 1;
  if (e.kind == PageEvent::Press && !devices->down[e.device])
    press(*devices, e.device);
  else if (e.kind == PageEvent::Release)
    release(*devices, e.device);
}

// Takes the complete lines of what came in; a line that is no event is passed over.
void take_lines(const char *bytes, size_t n, Devices *devices, int height) {
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\n') {
      if (!skipping && pending.size() < PAGE_EVENT_MAX) pending.push_back(c);
      else skipping = true;
      continue;
    }
    PageEvent e;
    if (!skipping && decode_page_event(pending, &e)) apply(e, devices, height);
    pending.clear();
    skipping = false;
  }
}

}  // namespace

bool page_face() {
  if (state == 0) {
    const char *fds = std::getenv("TAVELIN_PAGE");
    state = fds && *fds && parse_fds(fds) ? 1 : -1;
    if (state > 0) {
      signal(SIGPIPE, SIG_IGN);  // a closed page shows as a failed write
      const char *screen = std::getenv("TAVELIN_SCREEN");
      int w = 0, h = 0;
      if (screen && std::sscanf(screen, "%dx%d", &w, &h) == 2 && w >= 1 && h >= 1 && w <= 8192 && h <= 8192) {
        screen_w = w;
        screen_h = h;
      }
    }
  }
  return state > 0;
}

void page_desktop_size(int *width, int *height) {
  *width = screen_w;
  *height = screen_h;
}

void page_create(int width, int height, int *got_width, int *got_height) {
  *got_width = width < screen_w ? width : screen_w;
  *got_height = height < screen_h ? height : screen_h;
  PageMessage colours;
  colours.kind = PAGE_COLOURS;
  std::string record = encode_page_record(colours);
  record.append(reinterpret_cast<const char *>(palette()), 768);
  send(record);
  shown.clear();
  shown_w = shown_h = 0;
}

// Sends the smallest rectangle holding every pixel that differs from what the page shows.
void page_show(const unsigned char *framebuffer, int width, int height) {
  const size_t size = static_cast<size_t>(width) * height;
  int low = 0, high = height - 1, left = 0, right = width - 1;  // rows from the bottom, columns
  if (shown_w == width && shown_h == height) {
    while (low < height && !std::memcmp(framebuffer + static_cast<size_t>(low) * width,
                                        shown.data() + static_cast<size_t>(low) * width, width))
      ++low;
    if (low == height) return;
    while (!std::memcmp(framebuffer + static_cast<size_t>(high) * width, shown.data() + static_cast<size_t>(high) * width,
                        width))
      --high;
    left = width;
    right = -1;
    for (int y = low; y <= high; ++y) {
      const unsigned char *a = framebuffer + static_cast<size_t>(y) * width, *b = shown.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < left; ++x)
        if (a[x] != b[x]) left = x;
      for (int x = width - 1; x > right; --x)
        if (a[x] != b[x]) right = x;
    }
  }
  PageMessage frame;
  frame.kind = PAGE_FRAME;
  frame.width = static_cast<uint32_t>(width);
  frame.height = static_cast<uint32_t>(height);
  frame.x = static_cast<uint32_t>(left);
  frame.top = static_cast<uint32_t>(height - 1 - high);
  frame.w = static_cast<uint32_t>(right - left + 1);
  frame.h = static_cast<uint32_t>(high - low + 1);
  std::string record = encode_page_record(frame);
  record.reserve(record.size() + static_cast<size_t>(frame.w) * frame.h);
  for (int y = high; y >= low; --y)
    record.append(reinterpret_cast<const char *>(framebuffer) + static_cast<size_t>(y) * width + left, frame.w);
  send(record);
  shown.assign(framebuffer, framebuffer + size);
  shown_w = width;
  shown_h = height;
}

void page_poll(Devices *devices, int height, int wait_ms) {
  pollfd p{in_fd, POLLIN, 0};
  // A bounded number of reads, so that a flood of events cannot hold the program here.
  for (int wait = wait_ms > 0 ? wait_ms : 0, reads = 0; reads < 16; wait = 0, ++reads) {
    const int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) return;
    if (ready <= 0) return;
    char bytes[4096];
    const ssize_t n = read(in_fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // the page is gone
      ask_to_leave();
      return;
    }
    take_lines(bytes, static_cast<size_t>(n), devices, height);
  }
}

long page_ticks() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace gl_detail
