// The page of an output set as PDF and as SVG, drawn through cairo: contour segments joined into
// polylines, text as text.
#include "output/pages/cairo_pages.h"
#include <cairo-pdf.h>                   // for cairo_pdf_surface_create_for_stream
#include <cairo-svg.h>                   // for cairo_svg_surface_create_for_stream
#include <cairo.h>                       // for cairo_t and the drawing calls
#include <cmath>                         // for M_PI, std::round
#include <cstdint>                       // for uint32_t
#include <string>                        // for std::string
#include <vector>                        // for std::vector
#include "core/state.h"                  // for SCALE_PS, WIDTH
#include "display/gl/gl.h"               // for SHADES, COLOUR_SHADE_NEGATIVE, COLOUR_SHADE_POSITIVE
#include "display/shading/shading.h"     // for shading_box, shade_row
#include "output/pages/page.h"           // for PageCanvas, draw_page, page_point, page_colour, ...
#include "output/pages/polylines.h"      // for PolylineJoiner, thin_polyline

namespace {

// The fonts Ghostscript shows the PostScript page's Times-Bold and NimbusMonL-Regu in.
const char *const TITLE_FONT = "Nimbus Roman";
const char *const LIST_FONT = "Nimbus Mono PS";
const char *const SVG_TITLE_FONTS = "Nimbus Roman, Times, serif";
const char *const SVG_LIST_FONTS = "Nimbus Mono PS, Courier, monospace";

// A contour line's points are put on a grid of this many steps per unit, so that the SVG writes them
// as whole numbers of a few digits.
constexpr double FIXED_STEPS = 16;

// The shading ramp on paper: from white, evenly, to these below and above zero.
const double PAPER_BELOW[3] = {0.45, 0.74, 0.86}, PAPER_ABOVE[3] = {0.98, 0.66, 0.38};

// A text of the page, kept for the SVG's own text elements.
struct Text {
  double x, y;  // in the turned page
  std::string text;
  bool title;
};

// Where cairo's output goes: the file, all but the last bytes of an SVG held back so that the text
// elements can go in before its end tag.
struct Output {
  FILE *f;
  bool hold_tail;
  std::string tail;
};

constexpr size_t TAIL = 64;

cairo_status_t to_file(void *closure, const unsigned char *data, unsigned int length) {
  Output &out = *static_cast<Output *>(closure);
  if (!out.hold_tail) return std::fwrite(data, 1, length, out.f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  out.tail.append(reinterpret_cast<const char *>(data), length);
  if (out.tail.size() > TAIL) {
    const size_t n = out.tail.size() - TAIL;
    if (std::fwrite(out.tail.data(), 1, n, out.f) != n) return CAIRO_STATUS_WRITE_ERROR;
    out.tail.erase(0, n);
  }
  return CAIRO_STATUS_SUCCESS;
}

class CairoPage : public PageCanvas {
 public:
  // texts: where the SVG keeps its text, or nullptr for cairo's own (PDF).
  CairoPage(cairo_t *cr, std::vector<Text> *texts) : cr_(cr), texts_(texts) {
    // PostScript's units with y up, as the page's calls are given.
    cairo_translate(cr_, 0, PAGE_HEIGHT);
    cairo_scale(cr_, 1, -1);
    // A bevel fills just the notch that two square-ended segments of the PostScript page leave.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
  }

  void title(double x, double y, const char *text) override { show(x, y, text, true); }
  void list_entry(double x, double y, const char *text) override { show(x, y, text, false); }
  void list_more(double x, double y, const char *text) override { show(x, y, text, false); }
  void turn_back() override {}

  void pen(int index) override {
    const PageColour *c = page_colour(index);
    if (!c || !c->line) return;
    fill_discs();
    stroke_lines();
    page_rgb(c->line, rgb_);
    contour_pen_ = !(c->line_width > 0);
    width_ = contour_pen_ ? contour_pen_width() : c->line_width;
  }

  void line(double sx1, double sy1, double sx2, double sy2) override {
    fill_discs();
    joiner_.add(static_cast<float>(sx1), static_cast<float>(sy1), static_cast<float>(sx2), static_cast<float>(sy2));
  }

  // The PostScript page strokes a ring of radius r as wide as r is long, which covers the disc of
  // radius 2 r: here the discs are filled, a run of one colour as one path.
  void disc(double sx, double sy, double r, int index) override {
    stroke_lines();
    const PageColour *c = page_colour(index);
    double rgb[3] = {rgb_[0], rgb_[1], rgb_[2]};
    if (c && c->disc) page_rgb(c->disc, rgb);
    if (!discs_.empty() && !(rgb[0] == rgb_[0] && rgb[1] == rgb_[1] && rgb[2] == rgb_[2])) fill_discs();
    for (int i = 0; i < 3; ++i) rgb_[i] = rgb[i];
    width_ = 2 * r * SCALE_PS;
    double cx, cy;
    page_point(sx, sy, &cx, &cy);
    discs_.push_back({cx, cy, 2 * r * SCALE_PS});
  }

  void shading() override;

  void finish() override {
    fill_discs();
    stroke_lines();
  }

 private:
  void show(double x, double y, const char *plain, bool title) {
    // The PostScript fonts' standard encoding shows the ASCII apostrophe as a closing quote.
    std::string text;
    for (const char *c = plain; *c; ++c) text += *c == '\'' ? "\u2019" : std::string(1, *c);
    if (texts_) {
      texts_->push_back({x, y, text, title});
      return;
    }
    cairo_save(cr_);
    cairo_rotate(cr_, -M_PI / 2);
    cairo_select_font_face(cr_, title ? TITLE_FONT : LIST_FONT, CAIRO_FONT_SLANT_NORMAL,
                           title ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    const double size = title ? 16 : 9;
    cairo_matrix_t upright;
    cairo_matrix_init_scale(&upright, size, -size);  // y runs up here, glyphs are drawn with y down
    cairo_set_font_matrix(cr_, &upright);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
  }

  void fill_discs() {
    if (discs_.empty()) return;
    cairo_new_path(cr_);
    for (const Disc &d : discs_) {
      cairo_move_to(cr_, d.x + d.radius, d.y);
      cairo_arc(cr_, d.x, d.y, d.radius, 0, 2 * M_PI);
      cairo_close_path(cr_);
    }
    cairo_set_source_rgb(cr_, rgb_[0], rgb_[1], rgb_[2]);
    cairo_fill(cr_);
    discs_.clear();
  }

  // The lines drawn since the last pen, joined and stroked as one path. Contour lines, of which a fine
  // map has millions of points, are thinned and put on a grid of 1 / FIXED_STEPS units.
  void stroke_lines() {
    if (joiner_.empty()) return;
    joiner_.join(&points_, &lines_);
    const double steps = contour_pen_ ? FIXED_STEPS : 1;
    auto at = [&](int i) { return contour_pen_ ? std::round(page_xy_[i] * steps) : page_xy_[i]; };
    cairo_save(cr_);
    cairo_scale(cr_, 1 / steps, 1 / steps);
    cairo_new_path(cr_);
    for (const Polyline &l : lines_) {
      page_xy_.resize(2 * (l.count + 1));
      for (int i = 0; i < l.count; ++i)
        page_point(points_[2 * (l.first + i)], points_[2 * (l.first + i) + 1], &page_xy_[2 * i], &page_xy_[2 * i + 1]);
      int n = l.count;
      if (contour_pen_ && l.closed) {  // thinned with its start as its end, which is then left to close_path
        page_xy_[2 * n] = page_xy_[0];
        page_xy_[2 * n + 1] = page_xy_[1];
        n = thin_polyline(page_xy_.data(), n + 1, PAGE_TOLERANCE) - 1;
      } else if (contour_pen_) {
        n = thin_polyline(page_xy_.data(), n, PAGE_TOLERANCE);
      }
      cairo_move_to(cr_, at(0), at(1));
      for (int i = 1; i < n; ++i) cairo_line_to(cr_, at(2 * i), at(2 * i + 1));
      if (l.closed) cairo_close_path(cr_);
    }
    cairo_set_source_rgb(cr_, rgb_[0], rgb_[1], rgb_[2]);
    cairo_set_line_width(cr_, width_ * steps);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  cairo_t *cr_;
  std::vector<Text> *texts_;
  double rgb_[3] = {0, 0, 0};
  double width_ = 0.8;
  bool contour_pen_ = false;  // the pen is one of the contour levels
  PolylineJoiner joiner_;
  std::vector<float> points_;
  std::vector<Polyline> lines_;
  std::vector<double> page_xy_;
  struct Disc {
    double x, y, radius;
  };
  std::vector<Disc> discs_;  // discs of the colour rgb_ not yet filled
};

// The map's shades as an image of the screen's pixels under the map, laid on the page where the
// screen's pixels go.
void CairoPage::shading() {
  int x_first, x_last, y_first, y_last;
  if (!shading_box(&x_first, &x_last, &y_first, &y_last)) return;
  fill_discs();
  stroke_lines();
  const int w = x_last - x_first + 1, h = y_last - y_first + 1;
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  uint32_t ramp[256] = {};  // premultiplied ARGB of each shade's colour index; 0 stays clear
  for (int s = 1; s < SHADES; ++s) {
    const double t = static_cast<double>(s) / (SHADES - 1);
    auto argb = [t](const double hue[3]) {
      uint32_t v = 0xff000000u;
      for (int i = 0; i < 3; ++i) v |= static_cast<uint32_t>((1 + t * (hue[i] - 1)) * 255 + 0.5) << (16 - 8 * i);
      return v;
    };
    ramp[COLOUR_SHADE_NEGATIVE + s] = argb(PAPER_BELOW);
    ramp[COLOUR_SHADE_POSITIVE + s] = argb(PAPER_ABOVE);
  }
  cairo_surface_flush(image);
  unsigned char *data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::vector<unsigned char> row(w);
  for (int j = 0; j < h; ++j) {
    shade_row(y_last - j, x_first, w, row.data());
    uint32_t *out = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(j) * stride);
    for (int i = 0; i < w; ++i) out[i] = ramp[row[i]];
  }
  cairo_surface_mark_dirty(image);
  // Image point (u, v), v down its rows, is the screen point (x_first - 1/2 + u, y_last + 1/2 - v).
  const double s = SCALE_PS;
  cairo_matrix_t to_page;
  cairo_matrix_init(&to_page, 0, -s, -s, 0, (y_last + 0.5) * s + 30, (WIDTH - x_first + 0.5) * s + 30);
  cairo_save(cr_);
  cairo_transform(cr_, &to_page);
  cairo_set_source_surface(cr_, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(image);
}

std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Draws the page on a surface that writes to out; false with the reason when cairo fails.
bool draw_on(cairo_surface_t *surface, std::vector<Text> *texts, std::string *why) {
  cairo_t *cr = cairo_create(surface);
  CairoPage page(cr, texts);
  draw_page(page);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) *why = std::string("cairo: ") + cairo_status_to_string(status);
  return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool write_pdf_page(FILE *f, std::string *why) {
  Output out = {f, false, {}};
  return draw_on(cairo_pdf_surface_create_for_stream(to_file, &out, PAGE_WIDTH, PAGE_HEIGHT), nullptr, why);
}

bool write_svg_page(FILE *f, std::string *why) {
  Output out = {f, true, {}};
  std::vector<Text> texts;
  if (!draw_on(cairo_svg_surface_create_for_stream(to_file, &out, PAGE_WIDTH, PAGE_HEIGHT), &texts, why)) return false;
  // cairo's SVG draws text as glyph outlines: the page's text goes in as text elements before the end.
  const std::string end = "</svg>\n";
  if (out.tail.size() < end.size() || out.tail.compare(out.tail.size() - end.size(), end.size(), end) != 0) {
    *why = "cairo's SVG does not end in " + end.substr(0, end.size() - 1);
    return false;
  }
  std::fwrite(out.tail.data(), 1, out.tail.size() - end.size(), f);
  for (const Text &t : texts) {
    // The turned page's (x, y) is the paper's (y, -x) from the lower left, down the page from the top.
    std::fprintf(f,
                 "<text transform=\"translate(%.3f %.3f) rotate(90)\" font-family=\"%s\" font-size=\"%d\"%s "
                 "xml:space=\"preserve\">%s</text>\n",
                 t.y, PAGE_HEIGHT + t.x, t.title ? SVG_TITLE_FONTS : SVG_LIST_FONTS, t.title ? 16 : 9,
                 t.title ? " font-weight=\"bold\"" : "", escaped(t.text).c_str());
  }
  std::fputs(end.c_str(), f);
  return true;
}
