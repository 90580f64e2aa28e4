// The graphics layer's start, faces (window or headless), framebuffer, drawing operations and recorder.
#include "display/gl/gl.h"
#include <cmath>                     // for std::floor, std::isfinite, std::sqrt
#include <cstdio>                    // for FILE, std::fopen, std::fclose
#include <cstdlib>                   // for std::getenv, std::strtol
#include <cstring>                   // for std::memset, std::memcpy, std::strcmp
#include <utility>                   // for std::swap
#include "core/fail.h"               // for fail
#include "display/gl/gl_internal.h"  // for reset_devices, reset_clocks, script_*, window_*, glyph_rows, write_png

namespace {

enum class Face { Window, Headless };

bool started = false;
Face face = Face::Headless;
int screen_width = 0, screen_height = 0;  // headless screen size

// The picture: one colour index per pixel, bottom row first.
std::vector<unsigned char> framebuffer;
int fb_width = 0, fb_height = 0;
float fb_widthf = 0, fb_heightf = 0;
bool window_opened = false;
bool dirty = false;
long origin_x = 0, origin_y = 0;

long pref_width = 0, pref_height = 0, pref_x = 0, pref_y = 0;
long vp_left = 0, vp_right = 0, vp_bottom = 0, vp_top = 0;

unsigned char colour = 0;
int colour_index = 0;
float pos_x = 0, pos_y = 0;    // current point of move2/draw2
float text_x = 0, text_y = 0;  // text position of cmov2/charstr

std::vector<GlCall> *recorder = nullptr;

int scale = 1;  // whole-number scale of text, lines and points

constexpr int MAX_SCREEN = 8192;

void record(GlOp op, float x = 0, float y = 0, float x2 = 0, float y2 = 0) {
  GlCall call;
  call.op = op;
  call.x = x;
  call.y = y;
  call.x2 = x2;
  call.y2 = y2;
  call.colour = colour_index;
  recorder->push_back(call);
}

// Bresenham from a pixel to the pixel dx, dy away, both ends included: the one line walk of the layer.
// plot(at, x, y) gets each pixel as its offset from the first in a framebuffer of row pixels per row
// and as its column and row offsets; a caller's unused ones cost nothing once inlined.
template <class Plot>
inline void bresenham(int dx, int dy, long row, Plot plot) {
  const int ax = dx > 0 ? dx : -dx;
  const int ny = dy > 0 ? -dy : dy;  // -|dy|
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const long step_y = dy > 0 ? row : -row;
  int err = ax + ny;
  int n = ax > -ny ? ax : -ny;  // pixels after the first
  long at = 0;
  int x = 0, y = 0;
  plot(at, x, y);
  // The two decisions of a step are taken by masks rather than branches: they follow no pattern
  // that a predictor learns.
  for (; n > 0; --n) {
    const int e2 = 2 * err;
    const int mx = -static_cast<int>(e2 >= ny), my = -static_cast<int>(e2 <= ax);
    err += (ny & mx) + (ax & my);
    x += sx & mx;
    y += sy & my;
    at += (sx & mx) + (step_y & my);
    plot(at, x, y);
  }
}

// The pixels of every line of at most SHORT pixels each way, as offsets from its first pixel,
// the last repeated up to SHORT + 1: such a line (nearly every contour piece) is set by SHORT + 1
// stores and no branch.
constexpr int SHORT = 7, SHORT_SPAN = 2 * SHORT + 1;
int short_lines[SHORT_SPAN * SHORT_SPAN][SHORT + 1];

void set_short_lines(long row) {
  for (int dy = -SHORT; dy <= SHORT; ++dy) {
    for (int dx = -SHORT; dx <= SHORT; ++dx) {
      int *offsets = short_lines[(dy + SHORT) * SHORT_SPAN + dx + SHORT];
      int n = 0;
      bresenham(dx, dy, row, [&](long at, int, int) { offsets[n++] = static_cast<int>(at); });
      for (; n <= SHORT; ++n) offsets[n] = offsets[n - 1];
    }
  }
}

void set_framebuffer(int width, int height) {
  fb_width = width;
  fb_height = height;
  fb_widthf = static_cast<float>(width);
  fb_heightf = static_cast<float>(height);
  framebuffer.assign(static_cast<size_t>(width) * height, 0);
  set_short_lines(width);
  vp_left = 0;
  vp_right = width;
  vp_bottom = 0;
  vp_top = height;
  dirty = true;
}

void reset_drawing_state() {
  colour = 0;
  colour_index = 0;
  pos_x = pos_y = text_x = text_y = 0;
  gl_detail::reset_devices();
  gl_detail::reset_clocks();
  scale = 1;
  window_opened = false;
  origin_x = origin_y = 0;
  pref_width = pref_height = pref_x = pref_y = 0;
  framebuffer.clear();
  fb_width = fb_height = 0;
  fb_widthf = fb_heightf = 0;
}

// TAVELIN_SCREEN: WIDTHxHEIGHT, each 1..MAX_SCREEN.
void parse_screen(const char *value) {
  const char *p = value;
  char *end = nullptr;
  long w = 0, h = 0;
  bool ok = *p >= '0' && *p <= '9';
  if (ok) {
    w = std::strtol(p, &end, 10);
    ok = *end == 'x' && end[1] >= '0' && end[1] <= '9';
  }
  if (ok) {
    h = std::strtol(end + 1, &end, 10);
    ok = *end == '\0' && w >= 1 && w <= MAX_SCREEN && h >= 1 && h <= MAX_SCREEN;
  }
  if (!ok)
    gl_detail::fatal(std::string("TAVELIN_SCREEN must be WIDTHxHEIGHT with sizes 1 to 8192, not \"") + value + "\".");
  screen_width = static_cast<int>(w);
  screen_height = static_cast<int>(h);
}

// TAVELIN_HEADLESS set to anything but "" or "0".
bool headless_asked() {
  const char *headless = std::getenv("TAVELIN_HEADLESS");
  return headless && *headless && std::strcmp(headless, "0") != 0;
}

// Pixel of a coordinate: floor(v + 0.5); the caller has checked that v + 0.5 lies in [0, size).
inline int pixel_of(float shifted) { return static_cast<int>(shifted); }

// Liang-Barsky: the part [t0, t1] of the segment from (x0, y0) along (dx, dy) that lies inside
// [xlo, xhi] x [ylo, yhi]; false when none does.
bool clip(double x0, double y0, double dx, double dy, double xlo, double xhi, double ylo, double yhi, double *t0,
          double *t1) {
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xlo, xhi - x0, y0 - ylo, yhi - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > *t1) return false;
      if (t > *t0) *t0 = t;
    } else {
      if (t < *t0) return false;
      if (t < *t1) *t1 = t;
    }
  }
  return true;
}

// A segment with an end outside the framebuffer (or not finite): clipped in double, and the pixel
// ends of what is left handed to line.
template <class Line>
void clipped_line(float x0f, float y0f, float x1f, float y1f, Line line) {
  double x0 = x0f + 0.5, y0 = y0f + 0.5, x1 = x1f + 0.5, y1 = y1f + 0.5;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Liang-Barsky against [0, width) x [0, height) in shifted coordinates, where the pixel is the floor.
  const double xmax = fb_width - 1e-3, ymax = fb_height - 1e-3;
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  if (!clip(x0, y0, dx, dy, 0, xmax, 0, ymax, &t0, &t1)) return;
  auto clamp = [](double v, int size) {
    const int i = static_cast<int>(std::floor(v));
    return i < 0 ? 0 : i >= size ? size - 1 : i;
  };
  line(clamp(x0 + t0 * dx, fb_width), clamp(y0 + t0 * dy, fb_height), clamp(x0 + t1 * dx, fb_width),
       clamp(y0 + t1 * dy, fb_height));
}

// A line of at most SHORT pixels each way from the pixel at p, from the table.
inline void short_line(unsigned char *p, unsigned ex, unsigned ey, unsigned char c) {
  const int *offsets = short_lines[ey * SHORT_SPAN + ex];
  p[offsets[0]] = c;
  p[offsets[1]] = c;
  p[offsets[2]] = c;
  p[offsets[3]] = c;
  p[offsets[4]] = c;
  p[offsets[5]] = c;
  p[offsets[6]] = c;
  p[offsets[7]] = c;
}

// The line between two pixels inside the framebuffer, both ends drawn, less its pixels outside the
// strip's columns [x_begin, x_end). Its columns run from one end's to the other's: a line with both ends
// in the strip needs no test per pixel, and a short one, as nearly every contour piece is, comes from
// the table.
inline void line_pixels(const GlStrip &strip, int x0, int y0, int x1, int y1) {
  const int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
  if (right < strip.x_begin || left >= strip.x_end) return;
  unsigned char *p = framebuffer.data() + static_cast<size_t>(y0) * fb_width + x0;
  const unsigned char c = strip.colour;
  if (left < strip.x_begin || right >= strip.x_end) {
    bresenham(x1 - x0, y1 - y0, fb_width, [&](long at, int x, int) {
      if (x0 + x >= strip.x_begin && x0 + x < strip.x_end) p[at] = c;
    });
    return;
  }
  const unsigned ex = static_cast<unsigned>(x1 - x0 + SHORT), ey = static_cast<unsigned>(y1 - y0 + SHORT);
  if (ex < SHORT_SPAN && ey < SHORT_SPAN) {
    short_line(p, ex, ey, c);
    return;
  }
  bresenham(x1 - x0, y1 - y0, fb_width, [&](long at, int, int) { p[at] = c; });
}

// An unscaled line from (from_x, from_y) to (x, y) in the strip's columns: of draw2 with the whole width
// as its strip, of the strips' drawing with theirs.
inline void thin_line(const GlStrip &strip, float from_x, float from_y, float x, float y) {
  const float x0 = from_x + 0.5f, y0 = from_y + 0.5f, x1 = x + 0.5f, y1 = y + 0.5f;
  // Both ends inside (a value that is not a number fails every test): no clipping.
  if ((x0 >= 0) & (x0 < fb_widthf) & (y0 >= 0) & (y0 < fb_heightf) & (x1 >= 0) & (x1 < fb_widthf) & (y1 >= 0) &
      (y1 < fb_heightf)) {
    line_pixels(strip, pixel_of(x0), pixel_of(y0), pixel_of(x1), pixel_of(y1));
  } else if (fb_width > 0) {
    clipped_line(from_x, from_y, x, y, [&](int ax, int ay, int bx, int by) { line_pixels(strip, ax, ay, bx, by); });
  }
}

// An unscaled point in the strip's columns; false when it lies outside them or the framebuffer.
inline bool thin_point(const GlStrip &strip, float x, float y) {
  const float px = x + 0.5f, py = y + 0.5f;
  if (!(px >= 0 && px < fb_widthf && py >= 0 && py < fb_heightf)) return false;
  const int column = pixel_of(px);
  if (column < strip.x_begin || column >= strip.x_end) return false;
  framebuffer[static_cast<size_t>(pixel_of(py)) * fb_width + column] = strip.colour;
  return true;
}

// The whole framebuffer as one strip in the current colour: the ordinary drawing calls.
GlStrip whole_width() { return {0, fb_width, colour}; }

// A scale x scale block about pixel (x, y), clipped: the pen of scaled lines and points.
void block(long x, long y) {
  const long x1 = x - (scale - 1) / 2, y1 = y - (scale - 1) / 2;
  for (long py = y1 < 0 ? 0 : y1; py < y1 + scale && py < fb_height; ++py)
    for (long px = x1 < 0 ? 0 : x1; px < x1 + scale && px < fb_width; ++px)
      framebuffer[static_cast<size_t>(py) * fb_width + px] = colour;
}

// A line drawn with the scaled pen, both ends drawn; ends far outside are clipped to a margin first.
void wide_line(float x0f, float y0f, float x1f, float y1f) {
  double x0 = x0f + 0.5, y0 = y0f + 0.5, x1 = x1f + 0.5, y1 = y1f + 0.5;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const double lo = -scale, hx = fb_width + scale, hy = fb_height + scale;
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  if (!clip(x0, y0, dx, dy, lo, hx, lo, hy, &t0, &t1)) return;
  const int ax = static_cast<int>(std::floor(x0 + t0 * dx)), ay = static_cast<int>(std::floor(y0 + t0 * dy));
  const int bx = static_cast<int>(std::floor(x0 + t1 * dx)), by = static_cast<int>(std::floor(y0 + t1 * dy));
  bresenham(bx - ax, by - ay, 0, [&](long, int x, int y) { block(ax + x, ay + y); });
}

void fill_rect(long x1, long y1, long x2, long y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 >= fb_width) x2 = fb_width - 1;
  if (y2 >= fb_height) y2 = fb_height - 1;
  if (x1 > x2 || y1 > y2) return;
  for (long y = y1; y <= y2; ++y) {
    unsigned char *row = framebuffer.data() + static_cast<size_t>(y) * fb_width;
    std::memset(row + x1, colour, static_cast<size_t>(x2 - x1 + 1));
  }
  dirty = true;
}

}  // namespace

namespace gl_detail {

void fatal(const std::string &message) { fail((message + "\n").c_str()); }

void ensure_started() {
  if (!started) gl_start();
}

bool window_face() { return face == Face::Window; }

bool picture_changed() { return dirty; }

void present(bool force) {
  if (face != Face::Window || !window_opened || !(dirty || force)) return;
  window_show(framebuffer.data(), fb_width, fb_height, force);
  dirty = false;
}

}  // namespace gl_detail

void gl_start() {
  if (face == Face::Window && window_opened) gl_detail::window_close();
  started = true;
  reset_drawing_state();
  gl_detail::script_clear();
  face = headless_asked() ? Face::Headless : Face::Window;
  if (face == Face::Headless) {
    const char *screen = std::getenv("TAVELIN_SCREEN");
    screen_width = 1280;
    screen_height = 1024;
    if (screen && *screen) parse_screen(screen);
  }
  const char *script = std::getenv("TAVELIN_SCRIPT");
  if (script && *script) gl_detail::script_load(script);
}

void gl_init_headless(int width, int height) {
  if (face == Face::Window && window_opened) gl_detail::window_close();
  started = true;
  face = Face::Headless;
  reset_drawing_state();
  gl_detail::script_clear();
  screen_width = width;
  screen_height = height;
  set_framebuffer(width, height);
  window_opened = true;
}

void gl_script_text(const std::string &text) {
  gl_detail::ensure_started();
  gl_detail::script_parse("(test script)", text);
}

long getgdesc(long what) {
  gl_detail::ensure_started();
  int width = screen_width, height = screen_height;
  if (face == Face::Window && !gl_detail::window_desktop_size(&width, &height)) return 0;
  return what == GD_XPMAX ? width : what == GD_YPMAX ? height : 0;
}

void foreground() {}
void noborder() {}

void prefsize(long width, long height) {
  pref_width = width;
  pref_height = height;
}

void prefposition(long x1, long, long y1, long) {
  pref_x = x1;
  pref_y = y1;
}

long winopen(const char *title) {
  gl_detail::ensure_started();
  if (window_opened) return 1;
  if (face == Face::Headless) {
    const long w = pref_width > 0 && pref_width < screen_width ? pref_width : screen_width;
    const long h = pref_height > 0 && pref_height < screen_height ? pref_height : screen_height;
    set_framebuffer(static_cast<int>(w), static_cast<int>(h));
    window_opened = true;
    return 1;
  }
  int desk_w = 0, desk_h = 0;
  if (!gl_detail::window_desktop_size(&desk_w, &desk_h)) return -1;
  const long w = pref_width > 0 && pref_width <= MAX_SCREEN ? pref_width : desk_w;
  const long h = pref_height > 0 && pref_height <= MAX_SCREEN ? pref_height : desk_h;
  const long x = pref_x >= 0 && pref_x <= MAX_SCREEN ? pref_x : 0;
  const long y = pref_y >= 0 && pref_y <= MAX_SCREEN ? pref_y : 0;
  int got_w = 0, got_h = 0;
  // SDL places windows from the top of the screen; ours are placed from the bottom.
  if (!gl_detail::window_create(title, static_cast<int>(x), static_cast<int>(desk_h - y - h), static_cast<int>(w),
                                static_cast<int>(h), &got_w, &got_h) ||
      got_w < 1 || got_h < 1 || got_w > MAX_SCREEN || got_h > MAX_SCREEN)
    return -1;
  set_framebuffer(got_w, got_h);
  window_opened = true;
  gl_detail::window_origin(got_h, &origin_x, &origin_y);
  gl_detail::present(true);
  return 1;
}

void winset(long) {}

void getviewport(short *left, short *right, short *bottom, short *top) {
  *left = 0;
  *right = static_cast<short>(fb_width);
  *bottom = 0;
  *top = static_cast<short>(fb_height);
}

void getorigin(long *x, long *y) {
  *x = origin_x;
  *y = origin_y;
}

void gsync() {}

void viewport(short left, short right, short bottom, short top) {
  vp_left = left;
  vp_right = right;
  vp_bottom = bottom;
  vp_top = top;
}

void clear() {
  if (recorder) record(GlOp::Clear);
  fill_rect(vp_left, vp_bottom, vp_right, vp_top);
}

void color(int index) {
  colour_index = index;
  colour = static_cast<unsigned char>(index);
  if (recorder) record(GlOp::Color);
}

void cmov2(float x, float y) {
  if (recorder) record(GlOp::Cmov, x, y);
  text_x = x;
  text_y = y;
}

void charstr(const char *s) {
  if (recorder) {
    record(GlOp::Text, text_x, text_y);
    recorder->back().text = s;
  }
  const double by = std::floor(static_cast<double>(text_y) + 0.5);
  const int cell_w = 9 * scale;
  for (; *s; ++s, text_x += cell_w) {
    const double bx = std::floor(static_cast<double>(text_x) + 0.5);
    // The cell spans bx..bx+9s-1 and by-3s..by+12s-1; skip cells wholly outside (or at a non-finite place).
    if (!(bx > -cell_w && bx < fb_width && by > -12 * scale && by < fb_height + 3 * scale)) continue;
    const unsigned short *rows = gl_detail::glyph_rows(static_cast<unsigned char>(*s));
    if (!rows) continue;
    const int x0 = static_cast<int>(bx), y0 = static_cast<int>(by);
    for (int r = 0; r < 15; ++r) {
      if (!rows[r]) continue;
      for (int sy = 0; sy < scale; ++sy) {
        const int y = y0 + (12 - r) * scale - 1 - sy;
        if (y < 0 || y >= fb_height) continue;
        unsigned char *row = framebuffer.data() + static_cast<size_t>(y) * fb_width;
        for (int c = 0; c < 9; ++c) {
          if (!(rows[r] >> c & 1)) continue;
          for (int sx = 0; sx < scale; ++sx) {
            const int x = x0 + c * scale + sx;
            if (x >= 0 && x < fb_width) row[x] = colour;
          }
        }
      }
    }
    dirty = true;
  }
}

void move2(float x, float y) {
  if (recorder) record(GlOp::Move, x, y);
  pos_x = x;
  pos_y = y;
}

void draw2(float x, float y) {
  if (recorder) record(GlOp::Draw, x, y);
  const float from_x = pos_x, from_y = pos_y;
  pos_x = x;
  pos_y = y;
  dirty = true;
  if (scale != 1) {
    if (fb_width > 0) wide_line(from_x, from_y, x, y);
    return;
  }
  thin_line(whole_width(), from_x, from_y, x, y);
}

void pnt2(float x, float y) {
  if (recorder) record(GlOp::Point, x, y);
  const float px = x + 0.5f, py = y + 0.5f;
  if (scale != 1 && px > -scale && px < fb_widthf + scale && py > -scale && py < fb_heightf + scale) {
    block(static_cast<long>(std::floor(px)), static_cast<long>(std::floor(py)));
    dirty = true;
  } else if (thin_point(whole_width(), x, y)) {
    dirty = true;
  }
}

void gl_strip_color(GlStrip *strip, int index) { strip->colour = static_cast<unsigned char>(index); }

void gl_strip_lines(const GlStrip &strip, const float *ends, int count) {
  for (int i = 0; i < count; i++, ends += 4) thin_line(strip, ends[0], ends[1], ends[2], ends[3]);
}

void gl_strip_point(const GlStrip &strip, float x, float y) { thin_point(strip, x, y); }

void gl_strips_drawn() { dirty = true; }

bool gl_recording() { return recorder != nullptr; }

int gl_scale() { return scale; }

// Radius 0 fills the centre pixel alone; a negative radius fills nothing.
void circfs(short x, short y, short radius) {
  if (recorder) record(GlOp::Circle, x, y, radius);
  if (radius < 0) return;
  const long r2 = static_cast<long>(radius) * radius;
  for (long dy = -radius; dy <= radius; ++dy) {
    const long py = y + dy;
    if (py < 0 || py >= fb_height) continue;
    long half = static_cast<long>(std::sqrt(static_cast<double>(r2 - dy * dy)));
    while (half * half + dy * dy > r2) --half;
    while ((half + 1) * (half + 1) + dy * dy <= r2) ++half;
    long x1 = x - half, x2 = x + half;
    if (x1 < 0) x1 = 0;
    if (x2 >= fb_width) x2 = fb_width - 1;
    if (x1 > x2) continue;
    std::memset(framebuffer.data() + static_cast<size_t>(py) * fb_width + x1, colour, static_cast<size_t>(x2 - x1 + 1));
  }
  dirty = true;
}

void sboxfi(long x1, long y1, long x2, long y2) {
  if (recorder) record(GlOp::Box, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
  fill_rect(x1, y1, x2, y2);
}

void gl_pixels(int x, int y, const unsigned char *indices, int n) {
  if (recorder) record(GlOp::Pixels, static_cast<float>(x), static_cast<float>(y), static_cast<float>(n));
  if (y < 0 || y >= fb_height || n <= 0) return;
  const int first = x < 0 ? -x : 0, end = x + n > fb_width ? fb_width - x : n;
  if (first >= end) return;
  std::memcpy(framebuffer.data() + static_cast<size_t>(y) * fb_width + x + first, indices + first,
              static_cast<size_t>(end - first));
  dirty = true;
}

bool gl_in_window() { return started && face == Face::Window && window_opened; }

bool gl_no_display() {
  if (headless_asked()) return false;
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAVELIN_PAGE"}) {
    const char *value = std::getenv(name);
    if (value && *value) return false;
  }
  return true;
}

void gl_resize(int width, int height) {
  gl_detail::ensure_started();
  if (width < 1 || height < 1 || width > MAX_SCREEN || height > MAX_SCREEN) return;
  set_framebuffer(width, height);
}

void gl_set_scale(int s) { scale = s < 1 ? 1 : s > 8 ? 8 : s; }

int gl_width() { return fb_width; }
int gl_height() { return fb_height; }

int gl_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= fb_width || y >= fb_height) return -1;
  return framebuffer[static_cast<size_t>(y) * fb_width + x];
}

bool gl_write_png(const char *path) {
  if (fb_width <= 0) return false;
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  const bool made = gl_detail::write_png(f, framebuffer.data(), fb_width, fb_height);
  return std::fclose(f) == 0 && made;
}

bool gl_write_png_file(FILE *f) { return fb_width > 0 && gl_detail::write_png(f, framebuffer.data(), fb_width, fb_height); }

void gl_record(std::vector<GlCall> *calls) { recorder = calls; }
