// The window face of the graphics layer: an SDL2 window that shows the framebuffer, and its input events
// (or, when a browser page stands in for the window, the page face of gl_page.cpp in its place).
#include <SDL.h>                     // for SDL_Init, SDL_CreateWindow, SDL_WaitEventTimeout, SDL_Event
#include <cstdlib>                   // for std::getenv
#include <cstring>                   // for std::memcpy
#include <vector>                    // for std::vector
#include "core/leave.h"              // for ask_to_leave
#include "display/gl/gl.h"           // for device codes
#include "display/gl/gl_internal.h"  // for Devices, palette, present

namespace gl_detail {

namespace {

int video_state = 0;  // 0 not tried, 1 running, -1 no display
SDL_Window *window = nullptr;
SDL_Surface *staging = nullptr;  // 32-bit copy, for window surfaces of another depth
Uint32 mapped_format = SDL_PIXELFORMAT_UNKNOWN;
Uint32 mapped[256];  // the colour map in the pixel format of the surface drawn into
// The picture as last shown (colour indices, bottom row first), and the rectangles changed since.
std::vector<unsigned char> shown;
int shown_width = 0, shown_height = 0;
SDL_Surface *shown_surface = nullptr;
int shown_surface_w = 0, shown_surface_h = 0;
std::vector<SDL_Rect> changed;

const struct {
  int device;
  SDL_Scancode scancode;
} keys[] = {
    {ESCKEY, SDL_SCANCODE_ESCAPE},      {HKEY, SDL_SCANCODE_H},           {SPACEKEY, SDL_SCANCODE_SPACE},
    {LEFTARROWKEY, SDL_SCANCODE_LEFT},  {DOWNARROWKEY, SDL_SCANCODE_DOWN}, {RIGHTARROWKEY, SDL_SCANCODE_RIGHT},
    {UPARROWKEY, SDL_SCANCODE_UP},      {RKEY, SDL_SCANCODE_R},           {GKEY, SDL_SCANCODE_G},
    {BKEY, SDL_SCANCODE_B},             {MKEY, SDL_SCANCODE_M},
    {TKEY, SDL_SCANCODE_T},             {OKEY, SDL_SCANCODE_O},           {F1KEY, SDL_SCANCODE_F1},
    {F1KEY + 1, SDL_SCANCODE_F2},       {F1KEY + 2, SDL_SCANCODE_F3},     {F1KEY + 3, SDL_SCANCODE_F4},
    {F1KEY + 4, SDL_SCANCODE_F5},       {F1KEY + 5, SDL_SCANCODE_F6},     {F1KEY + 6, SDL_SCANCODE_F7},
    {F1KEY + 7, SDL_SCANCODE_F8},       {F1KEY + 8, SDL_SCANCODE_F9},     {F1KEY + 9, SDL_SCANCODE_F10},
    {F1KEY + 10, SDL_SCANCODE_F11},     {F12KEY, SDL_SCANCODE_F12},
    {LEFTSHIFTKEY, SDL_SCANCODE_LSHIFT}, {RIGHTSHIFTKEY, SDL_SCANCODE_RSHIFT}, {UKEY, SDL_SCANCODE_U},
    {YKEY, SDL_SCANCODE_Y},             {LKEY, SDL_SCANCODE_L},           {IKEY, SDL_SCANCODE_I},
    {AKEY, SDL_SCANCODE_A},             {DKEY, SDL_SCANCODE_D},           {WKEY, SDL_SCANCODE_W},
    {KKEY, SDL_SCANCODE_K},
};

int mouse_device(Uint8 button) {
  return button == SDL_BUTTON_LEFT ? LEFTMOUSE : button == SDL_BUTTON_MIDDLE ? MIDDLEMOUSE
       : button == SDL_BUTTON_RIGHT ? RIGHTMOUSE : 0;
}

int key_device(SDL_Scancode scancode) {
  for (const auto &k : keys)
    if (k.scancode == scancode) return k.device;
  return 0;
}

// A key not in the table: '?' (Shift and the key of '/' where '?' has no key of its own), none for the
// modifiers and locks, else a key the program does not use.
int unused_key_device(const SDL_Keysym &key) {
  if (key.sym == SDLK_QUESTION || (key.sym == SDLK_SLASH && (key.mod & KMOD_SHIFT))) return QUESTIONKEY;
  if ((key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) || key.scancode == SDL_SCANCODE_CAPSLOCK ||
      key.scancode == SDL_SCANCODE_NUMLOCKCLEAR || key.scancode == SDL_SCANCODE_SCROLLLOCK || key.scancode == SDL_SCANCODE_MODE)
    return 0;
  return OTHERKEY;
}

constexpr int MAX_NOTCHES = 8;  // wheel notches taken from one event

// Presses and releases are taken from the events in their order, so that a press released before the
// program looks again still counts once; the window system's own key repeat is left out.
void handle(const SDL_Event &e, Devices *devices, int height) {
  switch (e.type) {
    case SDL_QUIT:
      ask_to_leave();
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present(true);  // the window system dropped what was covered
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) request_resize(e.window.data1, e.window.data2);
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) ask_to_leave();
      return;
    default:
      break;
  }
  if (!devices) return;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      devices->x = e.motion.x;
      devices->y = height - 1 - e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int device = mouse_device(e.button.button);
      if (!device) break;
      devices->x = e.button.x;
      devices->y = height - 1 - e.button.y;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        press(*devices, device);
      else
        release(*devices, device);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      const int device = notches > 0 ? WHEELUP : WHEELDOWN;
      if (notches < 0) notches = -notches;
      for (int i = 0; i < notches && i < MAX_NOTCHES; ++i) {
        press(*devices, device);
        release(*devices, device);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int device = key_device(e.key.keysym.scancode);
      if (!device) device = unused_key_device(e.key.keysym);
      if (!device) break;
      if (e.type == SDL_KEYUP) {
        // Shift may have gone up first: the key of '?' was pressed as one or the other.
        if (device == QUESTIONKEY || device == OTHERKEY) {
          release(*devices, QUESTIONKEY);
          release(*devices, OTHERKEY);
        } else {
          release(*devices, device);
        }
        break;
      }
      // With Alt, Ctrl or Super held a key is another key, none of the program's: Alt+F4 closes the
      // window, as a window manager would, and the rest do nothing.
      if (e.key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) {
        if (e.key.keysym.scancode == SDL_SCANCODE_F4 && (e.key.keysym.mod & KMOD_ALT)) ask_to_leave();
        break;
      }
      if (!e.key.repeat) press(*devices, device);
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool window_video_init() {
  if (page_face()) return true;
  if (video_state == 0) {
    // The click that gives the window the focus is a click like any other: without this SDL drops it,
    // and with no window manager (or a window opened under the pointer) that is the user's first press.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SIGINT and SIGTERM are the program's own (core/leave.h).
    // The picture is made by the processor, as colour indices; the window system's shared-memory image
    // takes it with one copy, which a graphics card's driver does not beat for a picture of this kind.
    // SDL's default on Linux would first make an OpenGL window and context to judge the driver (where
    // there is no graphics driver that starts Mesa's software renderer and its threads: the window stays
    // black for most of a second) and might draw through it (a click then took twice as long to show).
    // A normal-priority hint: SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display SDL would quietly fall back to an offscreen driver; ask for real ones only,
    // unless the user named a driver.
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
      video_state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
    } else {
      video_state = -1;
      for (const char *name : {"x11", "wayland"}) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
          video_state = 1;
          break;
        }
      }
    }
  }
  return video_state > 0;
}

bool window_desktop_size(int *width, int *height) {
  if (page_face()) return page_desktop_size(width, height), true;
  SDL_DisplayMode mode;
  if (!window_video_init() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

bool window_create(const char *title, int x, int y, int width, int height, int *got_width, int *got_height) {
  if (page_face()) return page_create(width, height, got_width, got_height), true;
  if (!window_video_init()) return false;
  window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window) return false;
  if (!SDL_GetWindowSurface(window)) {
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  SDL_RaiseWindow(window);
  SDL_GetWindowSize(window, got_width, got_height);
  return true;
}

void window_origin(int height, long *x, long *y) {
  if (page_face()) return void(*x = *y = 0);
  int left = 0, top = 0, desk_w = 0, desk_h = 0;
  SDL_GetWindowPosition(window, &left, &top);
  if (!window_desktop_size(&desk_w, &desk_h)) desk_h = top + height;
  *x = left;
  *y = desk_h - (top + height);
}

void window_show(const unsigned char *framebuffer, int width, int height, bool whole) {
  if (page_face()) return page_show(framebuffer, width, height);
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  SDL_Surface *target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!staging || staging->w != surface->w || staging->h != surface->h) {
      SDL_FreeSurface(staging);
      staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging) return;
      whole = true;
    }
    target = staging;
  }
  if (mapped_format != target->format->format) {
    const unsigned char(*colours)[3] = palette();
    for (int i = 0; i < 256; ++i) mapped[i] = SDL_MapRGB(target->format, colours[i][0], colours[i][1], colours[i][2]);
    mapped_format = target->format->format;
    whole = true;
  }
  const int w = width < target->w ? width : target->w;
  const int h = height < target->h ? height : target->h;
  const size_t size = static_cast<size_t>(width) * height;
  if (shown_width != width || shown_height != height || surface != shown_surface || surface->w != shown_surface_w ||
      surface->h != shown_surface_h)
    whole = true;
  if (whole) {
    shown.assign(framebuffer, framebuffer + size);
    shown_width = width;
    shown_height = height;
    shown_surface = surface;
    shown_surface_w = surface->w;
    shown_surface_h = surface->h;
  }
  // Only the pixels that changed since the last showing are converted and sent: most presses change a
  // few circles, lines of text and the map panel, and a whole 1920 x 1080 screen costs milliseconds to
  // convert and as many for the window system to copy.
  std::vector<SDL_Rect> &rects = changed;
  rects.clear();
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  for (int r = 0; r < h; ++r) {
    const size_t row = static_cast<size_t>(height - 1 - r) * width;
    const unsigned char *src = framebuffer + row;
    unsigned char *old = shown.data() + row;
    int first = 0, last = w;
    if (!whole) {
      if (std::memcmp(src, old, static_cast<size_t>(w)) == 0) continue;
      while (first < w && src[first] == old[first]) ++first;
      while (src[last - 1] == old[last - 1]) --last;
      std::memcpy(old + first, src + first, static_cast<size_t>(last - first));
    }
    Uint32 *dst = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(target->pixels) + static_cast<size_t>(r) * target->pitch);
    for (int x = first; x < last; ++x) dst[x] = mapped[src[x]];
    // Rows that follow one another join one rectangle, up to a band's height, so that the rectangles
    // stay close around what changed.
    constexpr int BAND = 32;
    SDL_Rect *band = rects.empty() ? nullptr : &rects.back();
    if (band && band->y + band->h == r && band->h < BAND) {
      const int left = band->x < first ? band->x : first;
      const int right = band->x + band->w > last ? band->x + band->w : last;
      band->x = left;
      band->w = right - left;
      ++band->h;
    } else {
      rects.push_back({first, r, last - first, 1});
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (rects.empty()) return;
  if (target != surface)
    for (SDL_Rect &rect : rects) SDL_BlitSurface(staging, &rect, surface, &rect);
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

void window_poll(Devices *devices, int height, int wait_ms) {
  if (page_face()) return page_poll(devices, height, wait_ms);
  SDL_Event e;
  if (wait_ms > 0 && SDL_WaitEventTimeout(&e, wait_ms)) handle(e, devices, height);
  while (SDL_PollEvent(&e)) handle(e, devices, height);
}

long window_ticks() { return page_face() ? page_ticks() : static_cast<long>(SDL_GetTicks64()); }

void window_close() {
  if (page_face()) return;
  SDL_FreeSurface(staging);
  staging = nullptr;
  shown.clear();
  shown_width = shown_height = 0;
  shown_surface = nullptr;
  mapped_format = SDL_PIXELFORMAT_UNKNOWN;
  if (video_state > 0) SDL_Quit();
  video_state = 0;
  window = nullptr;
}

}  // namespace gl_detail
