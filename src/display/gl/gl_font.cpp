// The 9x15 bitmap font, rendered once through SDL2_ttf into glyph masks that charstr copies into the framebuffer.
#include <SDL.h>                     // for SDL_Surface, SDL_LockSurface, SDL_FreeSurface
#include <SDL_ttf.h>                 // for TTF_Init, TTF_OpenFont, TTF_RenderGlyph_Solid
#include "display/gl/gl_internal.h"  // for glyph_rows, fatal

namespace gl_detail {

namespace {
constexpr int FIRST = 32, LAST = 126, ROWS = 15, COLUMNS = 9;
unsigned short glyphs[LAST - FIRST + 1][ROWS];
bool loaded = false;

void load_font() {
  if (TTF_Init() != 0) fatal(std::string("Cannot start the font renderer: ") + TTF_GetError());
  TTF_Font *font = TTF_OpenFont(TAVELIN_FONT, 15);
  if (!font) fatal(std::string("Cannot open the font ") + TAVELIN_FONT + ": " + TTF_GetError());
  for (int c = FIRST; c <= LAST; ++c) {
    // A solid glyph is an 8-bit surface: index 0 is the background, anything else ink.
    SDL_Surface *s = TTF_RenderGlyph_Solid(font, static_cast<Uint16>(c), SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    SDL_LockSurface(s);
    if (s->format->BytesPerPixel == 1) {
      for (int r = 0; r < ROWS && r < s->h; ++r) {
        const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + r * s->pitch;
        for (int col = 0; col < COLUMNS && col < s->w; ++col)
          if (row[col]) glyphs[c - FIRST][r] |= static_cast<unsigned short>(1u << col);
      }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  loaded = true;
}
}  // namespace

const unsigned short *glyph_rows(unsigned char c) {
  if (c < FIRST || c > LAST) return nullptr;
  if (!loaded) load_font();
  return glyphs[c - FIRST];
}

}  // namespace gl_detail
