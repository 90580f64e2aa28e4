// The window's colour map and the PNG snapshots of the framebuffer.
#include <png.h>                     // for png_create_write_struct, png_set_PLTE, png_write_row
#include <csetjmp>                   // for setjmp
#include <cstdio>                    // for FILE
#include "display/gl/gl.h"           // for the COLOUR_ indices
#include "display/gl/gl_internal.h"  // for palette, write_png

namespace gl_detail {

const unsigned char (*palette())[3] {
  static unsigned char colours[256][3];  // every index not listed below stays black
  static bool made = false;
  if (!made) {
    const struct {
      int index;
      unsigned char r, g, b;
    } chosen[] = {
        {COLOUR_BACKGROUND, 0x1c, 0x24, 0x3c},   // dark slate blue
        {COLOUR_TEXT, 0xf0, 0xf0, 0xe6},         // near white
        {COLOUR_AXES, 0xe6, 0xc8, 0x32},         // amber
        {COLOUR_PLUS, 0xff, 0x50, 0x50},         // red
        {COLOUR_MINUS, 0x46, 0xaa, 0xff},        // sky blue
        {COLOUR_LOW_CONTOUR, 0x78, 0x96, 0x8c},  // grey green
        {COLOUR_LABEL, 0x50, 0xe6, 0x78},        // green
        {COLOUR_PEAK, 0xa8, 0xff, 0x3c},         // lime
        {COLOUR_CHOSEN, 0xff, 0x5a, 0xf0},       // magenta
    };
    for (const auto &c : chosen) {
      colours[c.index][0] = c.r;
      colours[c.index][1] = c.g;
      colours[c.index][2] = c.b;
    }
    // The shading ramp: from the background, evenly, to teal below zero and to orange above it.
    const unsigned char below[3] = {0x1e, 0x9e, 0xb4}, above[3] = {0xd8, 0x6e, 0x1e};
    const unsigned char *background = colours[COLOUR_BACKGROUND];
    for (int s = 1; s < SHADES; ++s)
      for (int i = 0; i < 3; ++i) {
        const double t = static_cast<double>(s) / (SHADES - 1);
        colours[COLOUR_SHADE_NEGATIVE + s][i] = static_cast<unsigned char>(background[i] + t * (below[i] - background[i]) + 0.5);
        colours[COLOUR_SHADE_POSITIVE + s][i] = static_cast<unsigned char>(background[i] + t * (above[i] - background[i]) + 0.5);
      }
    made = true;
  }
  return colours;
}

bool write_png(FILE *f, const unsigned char *framebuffer, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color entries[256];
  const unsigned char(*colours)[3] = palette();
  for (int i = 0; i < 256; ++i) entries[i] = {colours[i][0], colours[i][1], colours[i][2]};
  png_set_PLTE(png, info, entries, 256);
  png_write_info(png, info);
  for (int y = height - 1; y >= 0; --y)
    png_write_row(png, const_cast<unsigned char *>(framebuffer + static_cast<size_t>(y) * width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace gl_detail
