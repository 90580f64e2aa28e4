// The numbered output set: phase list, maximum-entropy input, the one-page PostScript drawing, the peak
// list, and the page as PDF and SVG.
#include "output/output.h"
#include <cerrno>     // for errno, ENOENT
#include <climits>    // for INT_MAX
#include <charconv>   // for std::to_chars, the page's numbers
#include <cmath>      // for std::fabs, std::lround, std::isfinite
#include <cstring>    // for std::memcpy, std::strlen
#include <cstdio>     // for FILE, fprintf, fputs, fwrite, snprintf
#include <functional> // for std::function
#include <string>     // for std::string
#include <atomic>     // for std::atomic, the background maker's word that it is done
#include <thread>     // for std::thread, the pages made in the background
#include <sys/resource.h>  // for setpriority, PRIO_PROCESS
#include <sys/stat.h> // for lstat
#include <unistd.h>   // for gettid
#include "core/files.h"       // for write_file_atomically, write_file_atomically_checked
#include "core/geometry.h"    // for pi
#include "core/state.h"       // for refl, nof_refl, cell, peaks, SCALE_PS, FILE_COUNT, LINE_SIZE
#include "display/gl/gl.h"    // for gl_in_window
#include "display/screen.h"   // for showline
#include "output/pages/cairo_pages.h"  // for PageRecord, record_page, MadeFile, make_pdf_and_svg
#include "output/pages/page.h"         // for PageCanvas, draw_page, page_point, page_colour, contour_pen_width

namespace {

// Room for any of the names with any int.
constexpr int NAME_SIZE = 48;

bool exists(const std::string &name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0 || errno != ENOENT;
}

double phase_of(const Reflection &r) { return r.F < 0 ? 180.0 : 0.0; }

void write_phase_list(FILE *f) {
  for (int i = 0; i < nof_refl; ++i) {
    const Reflection &r = refl[i];
    if (r.phased != 1.0f) continue;
    std::fprintf(f, " % 4d  % 4d    % 12.3f  % 8.2f   % 7.2f\n", static_cast<int>(r.h),
                 static_cast<int>(r.k), std::fabs(static_cast<double>(r.F)),
                 static_cast<double>(r.sigF), phase_of(r));
  }
}

void write_maxent(FILE *f) {
  std::fprintf(f, "AUTO %f 10 %f 90.0 %f 90.0  1\n", static_cast<double>(a_real),
               static_cast<double>(b_real), static_cast<double>(gamma_real) * 180 / pi);
  for (int i = 0; i < nof_refl; ++i) {
    const Reflection &r = refl[i];
    if (r.phased != 1.0f) continue;
    // Nearest integer, halves away from zero.
    std::fprintf(f, " % 4d  0  % 4d    % 12.3f  % 8.2f   % 7.2f\n",
                 static_cast<int>(std::lround(r.h)), static_cast<int>(std::lround(r.k)),
                 std::fabs(static_cast<double>(r.F)), static_cast<double>(r.sigF), phase_of(r));
  }
}

}  // namespace

namespace {

// Appends v as printf's "% 8.3f" writes it: to_chars gives printf's digits (it rounds as printf does in the
// C locale) without the parsing of a format and the arbitrary-precision arithmetic of glibc's printf, which
// took most of the time of a fine map's page (over a million segments, 58 MB). Numbers to_chars cannot
// give in the room here, and those that are not finite, go through printf.
char *fixed3(char *out, double v) {
  constexpr int WIDTH = 8, ROOM = 40;
  char digits[ROOM];
  const std::to_chars_result r = std::to_chars(digits, digits + ROOM, v, std::chars_format::fixed, 3);
  if (!std::isfinite(v) || r.ec != std::errc()) return out + std::snprintf(out, 2 * ROOM, "% 8.3f", v);
  const int n = static_cast<int>(r.ptr - digits);
  const int blank = digits[0] != '-';  // the sign's place of a number without a minus
  for (int pad = WIDTH - n - blank; pad > 0; --pad) *out++ = ' ';
  if (blank) *out++ = ' ';
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}

// The page point of a screen point as "x y" and the ending, written at once.
void page_pair(FILE *f, double sx, double sy, const char *ending) {
  double px, py;
  page_point(sx, sy, &px, &py);
  char text[200];
  char *at = fixed3(text, px);
  *at++ = ' ';
  at = fixed3(at, py);
  const size_t n = std::strlen(ending);
  std::memcpy(at, ending, n);
  std::fwrite(text, 1, static_cast<size_t>(at - text) + n, f);
}

}  // namespace

void moveps(FILE *f, double sx, double sy) { page_pair(f, sx, sy, " M "); }

void drawps(FILE *f, double sx, double sy) { page_pair(f, sx, sy, " C\n"); }

void colorps(FILE *f, int index) {
  const PageColour *c = page_colour(index);
  if (!c || !c->line) return;
  std::fputs(c->line, f);
  if (c->line_width > 0)
    std::fprintf(f, " %.1f setlinewidth\n", c->line_width);
  else
    std::fprintf(f, " % 8.6f setlinewidth\n", contour_pen_width());
}

void circfps(FILE *f, double sx, double sy, double r, int index) {
  const PageColour *c = page_colour(index);
  if (c && c->disc) std::fputs(c->disc, f);
  std::fprintf(f, "% 8.4f setlinewidth\n", 2 * r * SCALE_PS);
  double px, py;
  page_point(sx, sy + r, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f M\n", px, py);
  page_point(sx, sy, &px, &py);
  std::fprintf(f, "% 8.3f % 8.3f % 8.3f 0 365 arc stroke newpath\n", px, py, r * SCALE_PS);
}

namespace {

// The PostScript page: each call of the page as PostScript text.
struct PostScriptPage : PageCanvas {
  FILE *f;
  explicit PostScriptPage(FILE *file) : f(file) {
    std::fputs("%!PS-Adobe\n"
               "%% From Tavelin's machine.\n"
               "/M { moveto } def\n"
               "/C { lineto stroke newpath } def\n"
               "0.8 setlinewidth\n"
               "-90 rotate\n",
               f);
  }
  void title(double x, double y, const char *text) override {
    std::fputs("/Times-Bold findfont 16 scalefont setfont\n", f);
    std::fprintf(f, "%g %g moveto (%s) show\n", x, y, text);
    std::fputs("/NimbusMonL-Regu findfont 9 scalefont setfont\n", f);
  }
  // The PostScript page is the one it has always been: no heading, no peaks' marks.
  void heading(double, double, const char *) override {}
  void list_entry(double x, double y, const char *text) override {
    std::fprintf(f, "% 8.3f % 8.3f M (%s) show\n", x, y, text);
  }
  void list_more(double x, double y, const char *text) override { std::fprintf(f, "%g %g moveto (%s) show\n", x, y, text); }
  void turn_back() override { std::fputs("90 rotate\n", f); }
  void pen(int index) override { colorps(f, index); }
  void line(double sx1, double sy1, double sx2, double sy2) override {
    moveps(f, sx1, sy1);
    drawps(f, sx2, sy2);
  }
  void disc(double sx, double sy, double r, int index) override { circfps(f, sx, sy, r, index); }
  void shading() override {}
  void peak(double, double, double, const char *) override {}
  void finish() override { std::fputs("showpage\n", f); }
};

void write_page(FILE *f) {
  PostScriptPage page(f);
  draw_page(page);
}

}  // namespace

bool write_postscript(const char *name) {
  std::string why;
  return write_file_atomically(name, write_page, &why);
}

void write_peak_list(FILE *f) {
  std::fputs("# peak        x          y     height\n", f);
  for (int i = 0; i < nof_peaks; ++i)
    std::fprintf(f, "%6d  %9.5f  %9.5f  %7.4f\n", i + 1, static_cast<double>(peaks[i].x),
                 static_cast<double>(peaks[i].y), static_cast<double>(peaks[i].height));
}

namespace {

// Pages of more points than this are made in the background when a person waits at the window: cairo
// writes a point in about 3 microseconds for the PDF (1 for the SVG, beside it), so such a page would hold
// the window up for a sixteenth of a second or more (seconds for a fine map; the grid-256 Patterson page
// has 38 000 points, that of the small examples 9 000). Smaller pages, and every page of a headless run,
// whose scripts expect the set complete when PS returns, are made at once.
constexpr size_t BACKGROUND_POINTS = 20000;
constexpr int BACKGROUND_NICENESS = 10;

// The PDF and SVG of one set being made in the background; their files are written, and named, by the
// program's own thread when they are ready (pages_finish), so that no file is made beside the main thread.
struct PagesInBackground {
  std::thread maker;
  std::atomic<bool> ready{false};
  bool running = false;
  PageRecord page;
  MadeFile pdf, svg;
  std::string names[2];
};
// Never destroyed: a program that ends by exit() while pages are being made must not end in the
// destructor of a running thread.
PagesInBackground &background = *new PagesInBackground;

bool write_made(const MadeFile &made, FILE *f, std::string *why) {
  if (!made.made) *why = made.why;
  return made.made && std::fwrite(made.bytes.data(), 1, made.bytes.size(), f) == made.bytes.size();
}

}  // namespace

void pages_finish(bool wait) {
  if (!background.running || (!wait && !background.ready.load(std::memory_order_acquire))) return;
  background.maker.join();
  background.running = false;
  std::string written;
  const MadeFile *made[2] = {&background.pdf, &background.svg};
  for (int i = 0; i < 2; ++i) {
    std::string why;
    const auto body = [&](FILE *f, std::string *w) { return write_made(*made[i], f, w); };
    if (write_file_atomically_checked(background.names[i].c_str(), body, &why)) {
      written += (written.empty() ? "Wrote " : ", ") + background.names[i];
    } else {
      char message[LINE_SIZE];
      std::snprintf(message, sizeof message, "Can not write %s: %s.", background.names[i].c_str(), why.c_str());
      showline(message);
    }
  }
  if (!written.empty()) showline((written + ".").c_str());
  // The room goes back now: a fine map's record and files take tens of megabytes.
  background.page = PageRecord{};
  background.pdf = MadeFile{};
  background.svg = MadeFile{};
}

bool write_out() {
  pages_finish(true);  // the pages of the set before are written and named first
  // The files of a set, in the order they are written and named: the first three as they have always
  // been, then the peak list and the page for papers and slides.
  // The PDF and the SVG are made first, from one record of the page.
  PageRecord page;
  record_page(&page);
  const bool later = gl_in_window() && page.xy.size() / 2 > BACKGROUND_POINTS;
  MadeFile pdf, svg;
  if (!later) make_pdf_and_svg(page, &pdf, &svg);
  struct Member {
    const char *format;
    std::function<bool(FILE *f, std::string *why)> body;
  };
  const Member members[] = {
      {"phased.out_%d", [](FILE *f, std::string *) { return write_phase_list(f), true; }},
      {"MAXENT_%d.in", [](FILE *f, std::string *) { return write_maxent(f), true; }},
      {"tavelin.ps_%d", [](FILE *f, std::string *) { return write_page(f), true; }},
      {"peaks_%d.out", [](FILE *f, std::string *) { return write_peak_list(f), true; }},
      {"tavelin_%d.pdf", [&](FILE *f, std::string *why) { return write_made(pdf, f, why); }},
      {"tavelin_%d.svg", [&](FILE *f, std::string *why) { return write_made(svg, f, why); }},
  };
  constexpr int MEMBERS = sizeof members / sizeof *members, FIRST_LINE = 3, PAGES = 4;

  // The lowest set number from FILE_COUNT on that none of the files holds yet.
  int n = FILE_COUNT;
  const auto name_of = [&n](const char *format) {
    char name[NAME_SIZE];
    std::snprintf(name, sizeof name, format, n);
    return std::string(name);
  };
  const auto taken = [&] {
    for (const Member &m : members)
      if (exists(name_of(m.format))) return true;
    return false;
  };
  while (n < INT_MAX && taken()) ++n;

  // Each file on its own: one that cannot be written is named and the others are still written. The
  // names written go on two lines, each short enough for the message area.
  std::string written[2];
  bool all = true;
  for (int i = 0; i < (later ? PAGES : MEMBERS); ++i) {
    const std::string name = name_of(members[i].format);
    std::string why;
    if (write_file_atomically_checked(name.c_str(), members[i].body, &why)) {
      std::string &to = written[i < FIRST_LINE ? 0 : 1];
      to += (to.empty() ? "Wrote " : ", ") + name;
    } else {
      all = false;
      char message[LINE_SIZE];
      std::snprintf(message, sizeof message, "Can not write %s: %s.", name.c_str(), why.c_str());
      showline(message);
    }
  }
  for (const std::string &names : written)
    if (!names.empty()) showline((names + ".").c_str());
  if (later) {
    background.names[0] = name_of(members[PAGES].format);
    background.names[1] = name_of(members[PAGES + 1].format);
    char message[LINE_SIZE];
    std::snprintf(message, sizeof message, "Making %s and %s ...", background.names[0].c_str(),
                  background.names[1].c_str());
    showline(message);
    background.page = std::move(page);
    background.ready.store(false, std::memory_order_relaxed);
    background.running = true;
    background.maker = std::thread([] {
      // Below the window's own work: a click meanwhile has its map drawn first. (On Linux the niceness
      // is the thread's own, and the thread that makes the PDF beside this one inherits it.)
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), BACKGROUND_NICENESS);
      make_pdf_and_svg(background.page, &background.pdf, &background.svg);
      background.ready.store(true, std::memory_order_release);
    });
  }
  FILE_COUNT = n < INT_MAX ? n + 1 : n;
  return all;
}
