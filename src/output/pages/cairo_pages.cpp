// The page of an output set as PDF and as SVG, drawn through cairo: contour segments joined into
// polylines, text as text.
//
// The page's calls are taken once into a record (lines joined and thinned, discs gathered by colour,
// the shading as an image), and the record is drawn on a PDF surface and on an SVG surface at the same
// time, by two threads: joining the segments of a fine map is a good part of the work, and is done once
// for both, and cairo's writing of the points (their numbers formatted, the PDF's stream compressed) is
// most of the rest. The files are made in memory and written by the caller.
#include "output/pages/cairo_pages.h"
#include <cairo-pdf.h>                   // for cairo_pdf_surface_create_for_stream
#include <cairo-svg.h>                   // for cairo_svg_surface_create_for_stream
#include <cairo.h>                       // for cairo_t and the drawing calls
#include <algorithm>                     // for std::max
#include <cmath>                         // for M_PI, std::round
#include <cstdint>                       // for uint32_t
#include <cstdio>                        // for snprintf
#include <thread>                        // for std::thread, the PDF made beside the SVG
#include "core/state.h"                  // for SCALE_PS, WIDTH
#include "display/gl/gl.h"               // for SHADES, COLOUR_SHADE_NEGATIVE, COLOUR_SHADE_POSITIVE
#include "display/shading/shading.h"     // for shading_box, shade_row
#include "output/pages/page.h"           // for PageCanvas, draw_page, page_point, page_colour, ...

namespace {

// The fonts Ghostscript shows the PostScript page's Times-Bold and NimbusMonL-Regu in.
const char *const TITLE_FONT = "Nimbus Roman";
const char *const LIST_FONT = "Nimbus Mono PS";
const char *const SVG_TITLE_FONTS = "Nimbus Roman, Times, serif";
const char *const SVG_LIST_FONTS = "Nimbus Mono PS, Courier, monospace";

// Steps per unit of the grid of a contour line's points, so that the SVG writes them as whole
// numbers of a few digits.
constexpr double FIXED_STEPS = 16;

// The peaks' marks on paper: a dark green pen that no other line of the page has.
const double MARK_RGB[3] = {0.0, 0.45, 0.1};
constexpr double MARK_WIDTH = 0.8;

// The shading ramp on paper: from white, evenly, to these below and above zero.
const double PAPER_BELOW[3] = {0.45, 0.74, 0.86}, PAPER_ABOVE[3] = {0.98, 0.66, 0.38};

// The page's calls into a record.
class Recorder : public PageCanvas {
 public:
  explicit Recorder(PageRecord *page) : page_(*page) {}

  void title(double x, double y, const char *text) override { show(x, y, text, PageRecord::Text::TITLE); }
  void heading(double x, double y, const char *text) override { show(x, y, text, PageRecord::Text::LINE); }
  void list_entry(double x, double y, const char *text) override { show(x, y, text, PageRecord::Text::LINE); }
  void list_more(double x, double y, const char *text) override { show(x, y, text, PageRecord::Text::LINE); }
  void turn_back() override {}

  void pen(int index) override {
    const PageColour *c = page_colour(index);
    if (!c || !c->line) return;
    end_discs();
    end_lines();
    page_rgb(c->line, rgb_);
    contour_pen_ = !(c->line_width > 0);
    width_ = contour_pen_ ? contour_pen_width() : c->line_width;
  }

  void line(double sx1, double sy1, double sx2, double sy2) override {
    end_discs();
    joiner_.add(static_cast<float>(sx1), static_cast<float>(sy1), static_cast<float>(sx2), static_cast<float>(sy2));
  }

  // The PostScript page strokes a ring of radius r as wide as r is long, which covers the disc of
  // radius 2 r: here the discs are filled, a run of one colour as one path.
  void disc(double sx, double sy, double r, int index) override {
    end_lines();
    const PageColour *c = page_colour(index);
    double rgb[3] = {rgb_[0], rgb_[1], rgb_[2]};
    if (c && c->disc) page_rgb(c->disc, rgb);
    if (discs_from_ < page_.discs.size() && !(rgb[0] == rgb_[0] && rgb[1] == rgb_[1] && rgb[2] == rgb_[2]))
      end_discs();
    for (int i = 0; i < 3; ++i) rgb_[i] = rgb[i];
    width_ = 2 * r * SCALE_PS;
    double cx, cy;
    page_point(sx, sy, &cx, &cy);
    page_.discs.push_back({cx, cy, 2 * r * SCALE_PS});
  }

  void shading() override;

  // The cross as two lines of the marks' pen, the number to the right of it and a little above, as the
  // screen has it; in the turned page that is (-page y, page x).
  void peak(double sx, double sy, double arm, const char *number) override {
    end_discs();
    if (!(rgb_[0] == MARK_RGB[0] && rgb_[1] == MARK_RGB[1] && rgb_[2] == MARK_RGB[2]) || contour_pen_ ||
        width_ != MARK_WIDTH) {
      end_lines();
      for (int i = 0; i < 3; ++i) rgb_[i] = MARK_RGB[i];
      contour_pen_ = false;
      width_ = MARK_WIDTH;
    }
    line(sx - arm, sy, sx + arm, sy);
    line(sx, sy - arm, sx, sy + arm);
    const double s = arm / 4;  // the screen's text scale
    double px, py;
    page_point(sx + arm + 2 * s, sy + s, &px, &py);
    page_.mark_size = 15 * s * SCALE_PS;
    page_.texts.push_back({-py, px, number, PageRecord::Text::MARK});
  }

  void finish() override {
    end_discs();
    end_lines();
  }

 private:
  void show(double x, double y, const char *plain, PageRecord::Text::Style style) {
    // The PostScript fonts' standard encoding shows the ASCII apostrophe as a closing quote.
    std::string text;
    for (const char *c = plain; *c; ++c) text += *c == '\'' ? "\u2019" : std::string(1, *c);
    page_.texts.push_back({x, y, text, style});
  }

  // The discs gathered since the last step, as one step.
  void end_discs() {
    if (discs_from_ == page_.discs.size()) return;
    page_.steps.push_back({PageRecord::Step::DISCS, {rgb_[0], rgb_[1], rgb_[2]}, 0, false, discs_from_,
                           page_.discs.size() - discs_from_});
    discs_from_ = page_.discs.size();
  }

  // The lines drawn since the last pen, joined, as one step; contour lines thinned and put on the grid.
  void end_lines() {
    if (joiner_.empty()) return;
    joiner_.join(&points_, &joined_);
    const size_t first = page_.lines.size();
    std::vector<double> &xy = page_.xy;
    const size_t needed = xy.size() + points_.size() + 2 * joined_.size();
    if (xy.capacity() < needed) xy.reserve(std::max(needed, 2 * xy.capacity()));
    for (const Polyline &l : joined_) {
      const int at = static_cast<int>(xy.size() / 2);
      xy.resize(xy.size() + 2 * (l.count + 1));
      double *p = xy.data() + 2 * at;
      for (int i = 0; i < l.count; ++i)
        page_point(points_[2 * (l.first + i)], points_[2 * (l.first + i) + 1], &p[2 * i], &p[2 * i + 1]);
      int n = l.count;
      if (contour_pen_) {
        if (l.closed) {  // thinned with its start as its end, which is then left to the closing
          p[2 * n] = p[0];
          p[2 * n + 1] = p[1];
          n = thin_polyline(p, n + 1, PAGE_TOLERANCE) - 1;
        } else {
          n = thin_polyline(p, n, PAGE_TOLERANCE);
        }
        for (int i = 0; i < 2 * n; ++i) p[i] = std::round(p[i] * FIXED_STEPS) / FIXED_STEPS;
      }
      xy.resize(2 * (at + n));
      page_.lines.push_back({at, n, l.closed});
    }
    page_.steps.push_back({PageRecord::Step::LINES, {rgb_[0], rgb_[1], rgb_[2]}, width_, contour_pen_, first,
                           page_.lines.size() - first});
  }

  // The joiner's buffers, kept from page to page: a fine map's millions of points are not taken from
  // the system afresh (and the pages of memory faulted in) for every page.
  struct Joining {
    PolylineJoiner joiner;
    std::vector<float> points;
    std::vector<Polyline> joined;
  };
  static Joining &joining() {
    static Joining kept;
    return kept;
  }

  PageRecord &page_;
  double rgb_[3] = {0, 0, 0};  // the colour set last, as the PostScript page keeps it
  double width_ = 0.8;
  bool contour_pen_ = false;    // the pen is one of the contour levels
  size_t discs_from_ = 0;       // the first disc not yet in a step
  PolylineJoiner &joiner_ = joining().joiner;
  std::vector<float> &points_ = joining().points;
  std::vector<Polyline> &joined_ = joining().joined;
};

// The map's shades as an image of the screen's pixels under the map, laid on the page where the
// screen's pixels go.
void Recorder::shading() {
  int x_first, x_last, y_first, y_last;
  if (!shading_box(&x_first, &x_last, &y_first, &y_last)) return;
  end_discs();
  end_lines();
  const int w = x_last - x_first + 1, h = y_last - y_first + 1;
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
  page_.image_width = w;
  page_.image_height = h;
  page_.argb.resize(static_cast<size_t>(w) * h);
  std::vector<unsigned char> row(w);
  for (int j = 0; j < h; ++j) {
    shade_row(y_last - j, x_first, w, row.data());
    for (int i = 0; i < w; ++i) page_.argb[static_cast<size_t>(j) * w + i] = ramp[row[i]];
  }
  // Image point (u, v), v down its rows, is the screen point (x_first - 1/2 + u, y_last + 1/2 - v).
  const double s = SCALE_PS;
  const double to_page[6] = {0, -s, -s, 0, (y_last + 0.5) * s + 30, (WIDTH - x_first + 0.5) * s + 30};
  for (int i = 0; i < 6; ++i) page_.to_page[i] = to_page[i];
  page_.steps.push_back({PageRecord::Step::SHADING, {0, 0, 0}, 0, false, 0, 0});
}

void draw_image(cairo_t *cr, const PageRecord &page) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, page.image_width);
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.image_width, page.image_height);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    unsigned char *data = cairo_image_surface_get_data(image);
    for (int j = 0; j < page.image_height; ++j)
      for (int i = 0; i < page.image_width; ++i)
        reinterpret_cast<uint32_t *>(data + static_cast<size_t>(j) * stride)[i] =
            page.argb[static_cast<size_t>(j) * page.image_width + i];
    cairo_surface_mark_dirty(image);
    const double *m = page.to_page;
    cairo_matrix_t to_page;
    cairo_matrix_init(&to_page, m[0], m[1], m[2], m[3], m[4], m[5]);
    cairo_save(cr);
    cairo_transform(cr, &to_page);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(image);
}

// The texts of one kind: the title and the lines, or the peaks' numbers.
void draw_texts(cairo_t *cr, const PageRecord &page, bool marks) {
  for (const PageRecord::Text &t : page.texts) {
    if ((t.style == PageRecord::Text::MARK) != marks) continue;
    cairo_save(cr);
    cairo_rotate(cr, -M_PI / 2);
    const bool title = t.style == PageRecord::Text::TITLE;
    cairo_select_font_face(cr, title ? TITLE_FONT : LIST_FONT, CAIRO_FONT_SLANT_NORMAL,
                           title || marks ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    const double size = title ? 16 : marks ? page.mark_size : 9;
    cairo_matrix_t upright;
    cairo_matrix_init_scale(&upright, size, -size);  // y runs up here, glyphs are drawn with y down
    cairo_set_font_matrix(cr, &upright);
    if (marks) {
      // On a patch of paper, so that the number reads over the lines, as on the screen.
      cairo_text_extents_t extents;
      cairo_text_extents(cr, t.text.c_str(), &extents);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, t.x - size / 8, t.y - size / 5, extents.x_advance + size / 4, size);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, MARK_RGB[0], MARK_RGB[1], MARK_RGB[2]);
    } else {
      cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_move_to(cr, t.x, t.y);
    cairo_show_text(cr, t.text.c_str());
    cairo_restore(cr);
  }
}

// Draws the record with cairo; the texts too when with_text (cairo's SVG would make them glyph outlines).
void draw_record(cairo_t *cr, const PageRecord &page, bool with_text) {
  // A white page: a viewer's own background (dark in some) would show through a transparent one.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // PostScript's units with y up, as the record holds them.
  cairo_translate(cr, 0, PAGE_HEIGHT);
  cairo_scale(cr, 1, -1);
  // A bevel fills just the notch that two square-ended segments of the PostScript page leave.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
  if (with_text) draw_texts(cr, page, false);
  for (const PageRecord::Step &step : page.steps) {
    switch (step.kind) {
      case PageRecord::Step::LINES: {
        // Contour lines in units of the grid, so that their points are whole numbers.
        const double steps = step.contour ? FIXED_STEPS : 1;
        cairo_save(cr);
        cairo_scale(cr, 1 / steps, 1 / steps);
        cairo_new_path(cr);
        for (size_t k = step.first; k < step.first + step.count; ++k) {
          const Polyline &l = page.lines[k];
          const double *p = page.xy.data() + 2 * l.first;
          cairo_move_to(cr, p[0] * steps, p[1] * steps);
          for (int i = 1; i < l.count; ++i) cairo_line_to(cr, p[2 * i] * steps, p[2 * i + 1] * steps);
          if (l.closed) cairo_close_path(cr);
        }
        cairo_set_source_rgb(cr, step.rgb[0], step.rgb[1], step.rgb[2]);
        cairo_set_line_width(cr, step.width * steps);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      }
      case PageRecord::Step::DISCS:
        cairo_new_path(cr);
        for (size_t k = step.first; k < step.first + step.count; ++k) {
          const PageRecord::Disc &d = page.discs[k];
          cairo_move_to(cr, d.x + d.radius, d.y);
          cairo_arc(cr, d.x, d.y, d.radius, 0, 2 * M_PI);
          cairo_close_path(cr);
        }
        cairo_set_source_rgb(cr, step.rgb[0], step.rgb[1], step.rgb[2]);
        cairo_fill(cr);
        break;
      case PageRecord::Step::SHADING:
        draw_image(cr, page);
        break;
    }
  }
  if (with_text) draw_texts(cr, page, true);
}

cairo_status_t to_string(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws the record on a surface that writes into out->bytes, and finishes it.
void draw_on(cairo_surface_t *surface, const PageRecord &page, bool with_text, MadeFile *out) {
  cairo_t *cr = cairo_create(surface);
  draw_record(cr, page, with_text);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  out->made = status == CAIRO_STATUS_SUCCESS;
  if (!out->made) out->why = std::string("cairo: ") + cairo_status_to_string(status);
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

}  // namespace

void record_page(PageRecord *page) {
  *page = PageRecord{};
  Recorder recorder(page);
  draw_page(recorder);
}

void make_pdf_and_svg(const PageRecord &page, MadeFile *pdf, MadeFile *svg) {
  *pdf = MadeFile{};
  *svg = MadeFile{};
  std::thread pdf_maker([&page, pdf] {
    draw_on(cairo_pdf_surface_create_for_stream(to_string, &pdf->bytes, PAGE_WIDTH, PAGE_HEIGHT), page, true, pdf);
  });
  draw_on(cairo_svg_surface_create_for_stream(to_string, &svg->bytes, PAGE_WIDTH, PAGE_HEIGHT), page, false, svg);
  pdf_maker.join();
  if (!svg->made) return;
  // cairo's SVG draws text as glyph outlines: the page's text goes in as text elements before the end.
  const std::string end = "</svg>\n";
  std::string &bytes = svg->bytes;
  if (bytes.size() < end.size() || bytes.compare(bytes.size() - end.size(), end.size(), end) != 0) {
    svg->made = false;
    svg->why = "cairo's SVG does not end in " + end.substr(0, end.size() - 1);
    return;
  }
  bytes.resize(bytes.size() - end.size());
  char element[512];
  for (const PageRecord::Text &t : page.texts) {
    const bool title = t.style == PageRecord::Text::TITLE, mark = t.style == PageRecord::Text::MARK;
    const double size = title ? 16 : mark ? page.mark_size : 9;
    // The turned page's (x, y) is the paper's (y, -x) from the lower left, down the page from the top.
    std::snprintf(element, sizeof element,
                  "<text transform=\"translate(%.3f %.3f) rotate(90)\" font-family=\"%s\" font-size=\"%g\"%s%s "
                  "xml:space=\"preserve\">",
                  t.y, PAGE_HEIGHT + t.x, title ? SVG_TITLE_FONTS : SVG_LIST_FONTS, size,
                  title || mark ? " font-weight=\"bold\"" : "",
                  mark ? " fill=\"rgb(0%,45%,10%)\" stroke=\"white\" stroke-width=\"2\" paint-order=\"stroke\"" : "");
    bytes += element + escaped(t.text) + "</text>\n";
  }
  bytes += end;
}
