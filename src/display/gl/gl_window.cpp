// The window face of the graphics layer: an SDL2 window that shows the framebuffer, and the polled devices.
#include <SDL.h>                     // for SDL_Init, SDL_CreateWindow, SDL_GetKeyboardState, SDL_GetMouseState
#include <cstdlib>                   // for std::getenv
#include "display/gl/gl.h"           // for device codes
#include "display/gl/gl_internal.h"  // for Devices, palette, present

namespace gl_detail {

namespace {

int video_state = 0;  // 0 not tried, 1 running, -1 no display
SDL_Window *window = nullptr;
SDL_Surface *staging = nullptr;  // 32-bit copy, for window surfaces of another depth
Uint32 mapped_format = SDL_PIXELFORMAT_UNKNOWN;
Uint32 mapped[256];  // the colour map in the pixel format of the surface drawn into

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
};

void handle(const SDL_Event &e) {
  // The window system drops what was covered; the surface still holds it.
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present(true);
}

void drain(int wait_ms) {
  SDL_Event e;
  if (wait_ms > 0 && SDL_WaitEventTimeout(&e, wait_ms)) handle(e);
  while (SDL_PollEvent(&e)) handle(e);
}

}  // namespace

bool window_video_init() {
  if (video_state == 0) {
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
  SDL_DisplayMode mode;
  if (!window_video_init() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

bool window_create(const char *title, int x, int y, int width, int height, int *got_width, int *got_height) {
  if (!window_video_init()) return false;
  window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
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
  int left = 0, top = 0, desk_w = 0, desk_h = 0;
  SDL_GetWindowPosition(window, &left, &top);
  if (!window_desktop_size(&desk_w, &desk_h)) desk_h = top + height;
  *x = left;
  *y = desk_h - (top + height);
}

void window_show(const unsigned char *framebuffer, int width, int height) {
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  SDL_Surface *target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!staging || staging->w != surface->w || staging->h != surface->h) {
      SDL_FreeSurface(staging);
      staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging) return;
    }
    target = staging;
  }
  if (mapped_format != target->format->format) {
    const unsigned char(*colours)[3] = palette();
    for (int i = 0; i < 256; ++i) mapped[i] = SDL_MapRGB(target->format, colours[i][0], colours[i][1], colours[i][2]);
    mapped_format = target->format->format;
  }
  const int w = width < target->w ? width : target->w;
  const int h = height < target->h ? height : target->h;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  for (int r = 0; r < h; ++r) {
    Uint32 *dst = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(target->pixels) + static_cast<size_t>(r) * target->pitch);
    const unsigned char *src = framebuffer + static_cast<size_t>(height - 1 - r) * width;
    for (int x = 0; x < w; ++x) dst[x] = mapped[src[x]];
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) SDL_BlitSurface(staging, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window);
}

void window_poll(Devices *devices, int height, int wait_ms) {
  drain(wait_ms);
  if (!devices) return;
  static const Uint8 *state = SDL_GetKeyboardState(nullptr);
  for (const auto &k : keys) devices->down[k.device] = state[k.scancode] ? 1 : 0;
  int x = 0, y = 0;
  const Uint32 buttons = SDL_GetMouseState(&x, &y);
  devices->down[LEFTMOUSE] = (buttons & SDL_BUTTON_LMASK) ? 1 : 0;
  devices->down[MIDDLEMOUSE] = (buttons & SDL_BUTTON_MMASK) ? 1 : 0;
  devices->down[RIGHTMOUSE] = (buttons & SDL_BUTTON_RMASK) ? 1 : 0;
  devices->x = x;
  devices->y = height - 1 - y;
}

unsigned long long window_ticks() { return SDL_GetTicks64(); }

void window_pause(unsigned seconds) {
  const Uint64 end = SDL_GetTicks64() + seconds * 1000ull;
  for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) drain(end - now < 100 ? static_cast<int>(end - now) : 100);
}

}  // namespace gl_detail
