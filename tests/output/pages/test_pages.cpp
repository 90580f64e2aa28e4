// The page as PDF and SVG: Ghostscript draws the PDF as it draws the PostScript page, the SVG is XML
// with one polyline per contour piece and its text as text, and a fine Patterson page is far smaller
// than the PostScript one.
#include <gtest/gtest.h>
#include <sys/wait.h>          // for WIFEXITED, WEXITSTATUS
#include <cstdio>              // for popen, pclose, fgets, sscanf, std::remove
#include <cmath>               // for std::fabs, std::sqrt
#include <cstdlib>             // for std::abs
#include <cstring>             // for strcpy
#include <ctime>               // for time, localtime_r, strftime
#include <filesystem>          // for std::filesystem::file_size
#include <map>                 // for std::map
#include <string>              // for std::string
#include <utility>             // for std::pair
#include <vector>              // for std::vector
#include <algorithm>           // for std::max, std::min
#include "core/geometry.h"     // for lattice_to_screen
#include "core/state.h"        // for refl, nof_refl, nof_refl_unique, grid_x, contours, scale_Fs, SCALE_PS, SHADED, ...
#include "display/contour.h"   // for walk_contours, ContourSink
#include "display/figures_line.h"  // for format_figures
#include "display/peaks/peak_marks.h"  // for map_places, MARKED_PEAKS
#include "fourier/peaks/peaks.h"  // for find_map_peaks
#include "output/output.h"     // for write_out
#include "output/pages/page.h" // for page_point
#include "output/output_fixture.h"  // for OutputTest, render, read_rgb_png
#include "support/run.h"       // for read_file, data_path, split_lines

namespace fs = std::filesystem;

namespace {

// Standard output and exit status of a command.
std::pair<int, std::string> run_command(const std::string &command) {
  std::string out;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, out};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The elements of an XML text that begin with open and end with close, whole.
std::vector<std::string> elements(const std::string &xml, const std::string &open, const std::string &close) {
  std::vector<std::string> out;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const size_t end = xml.find(close, at);
    if (end == std::string::npos) break;
    out.push_back(xml.substr(at, end + close.size() - at));
  }
  return out;
}

// The value of an attribute of an element ("" when it has none).
std::string attribute(const std::string &element, const std::string &name) {
  const size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 3;
  return element.substr(from, element.find('"', from) - from);
}

// Pieces of contour line the walk makes: the segments of a level joined where they share an end, counted
// with a union of sets over their ends (the screen's dots have no part on paper).
struct PieceCounter : ContourSink {
  std::map<std::pair<float, float>, int> point_of;
  std::vector<int> parent;
  int pieces = 0;
  int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
  int point(float x, float y) {
    auto at = point_of.emplace(std::make_pair(x + 0.0f, y + 0.0f), static_cast<int>(parent.size()));
    if (at.second) {
      parent.push_back(static_cast<int>(parent.size()));
      ++pieces;
    }
    return at.first->second;
  }
  void level(int) override { point_of.clear(); }
  void segment(float x1, float y1, float x2, float y2) override {
    if (x1 == x2 && y1 == y2) return;
    const int a = find(point(x1, y1)), b = find(point(x2, y2));
    if (a != b) {
      parent[a] = b;
      --pieces;
    }
  }
  void points(const float *, int) override {}
};

// An entry of the signed-reflection list as the page shows it: h, k and the sign in brackets.
std::string list_entry(int h, int k, int sign) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d %3d(%c)", h, k, sign > 0 ? '+' : '-');
  return text;
}

}  // namespace

// Ghostscript draws the PDF and the PostScript page of a real map alike at 150 dots per inch, without
// smoothing. They may differ where an edge falls: the PostScript page strokes each segment on its own
// with square ends, the PDF joined polylines with bevelled corners, thinned by PAGE_TOLERANCE and put
// on a grid of 1/16 unit; and where the PostScript page strokes a disc as a ring as wide as its radius,
// the PDF fills the disc. So a pixel where they differ must have its colour within three pixels in the
// other drawing (the contour lines are 1.5 pixels wide, and where several run a pixel apart, on a steep
// slope, the gap between them can move by three), and at most one inked pixel in 25 may differ. Discs
// less than three pixels across are left out: Ghostscript draws such a thin ring from PostScript as a
// thin line, or not at all.
TEST_F(OutputTest, PdfDrawsAsThePostScriptPage) {
  compute_real_map("p2_g64", true);
  write_out();
  free_real_map();
  const Rendering ps = render(dir_ + "/tavelin.ps_1", 150), pdf = render(dir_ + "/tavelin_1.pdf", 150);
  ASSERT_EQ(ps.status, 0) << ps.messages;
  ASSERT_EQ(pdf.status, 0) << pdf.messages;
  EXPECT_EQ(pdf.messages, "");
  const RgbImage a = read_rgb_png(ps.png), b = read_rgb_png(pdf.png);
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // A4 at 150 dots per inch.
  EXPECT_EQ(a.width, 1240);
  EXPECT_EQ(a.height, 1754);
  auto same = [](const unsigned char *p, const unsigned char *q) {
    return std::abs(p[0] - q[0]) <= 2 && std::abs(p[1] - q[1]) <= 2 && std::abs(p[2] - q[2]) <= 2;
  };
  auto near_in = [&](const RgbImage &other, int x, int y, const unsigned char *colour) {
    for (int j = y - 3; j <= y + 3; ++j)
      for (int i = x - 3; i <= x + 3; ++i)
        if (i >= 0 && j >= 0 && i < other.width && j < other.height && same(other.at(i, j), colour)) return true;
    return false;
  };
  std::vector<char> tiny_disc(static_cast<size_t>(a.width) * a.height, 0);
  const double dots = 150 / 72.0;
  // The heading beside the title is the PDF's own: its line (page x 555 to 572, the text running from
  // page y 620 down) is left out too.
  for (int y = a.height - static_cast<int>(625 * dots); y < a.height; ++y)
    for (int x = static_cast<int>(555 * dots); x <= static_cast<int>(572 * dots); ++x)
      tiny_disc[static_cast<size_t>(y) * a.width + x] = 1;
  for (int i = 0; i < nof_refl; ++i) {
    const double radius = refl[i].rel_F * scale_Fs * SCALE_PS * dots;  // the disc's, twice the ring's
    if (radius >= 1.5) continue;
    float sx, sy;
    double px, py;
    lattice_to_screen(refl[i].x_star, refl[i].y_star, &sx, &sy);
    page_point(sx, sy, &px, &py);
    const int cx = static_cast<int>(px * dots), cy = a.height - static_cast<int>(py * dots);
    for (int y = std::max(0, cy - 3); y <= std::min(a.height - 1, cy + 3); ++y)
      for (int x = std::max(0, cx - 3); x <= std::min(a.width - 1, cx + 3); ++x)
        tiny_disc[static_cast<size_t>(y) * a.width + x] = 1;
  }
  long ink = 0, differ = 0, far = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (tiny_disc[static_cast<size_t>(y) * a.width + x]) continue;
      const unsigned char *p = a.at(x, y), *q = b.at(x, y);
      ink += !(p[0] == 255 && p[1] == 255 && p[2] == 255);
      if (same(p, q)) continue;
      ++differ;
      far += !near_in(b, x, y, p) || !near_in(a, x, y, q);
    }
  EXPECT_GT(ink, 100000);
  EXPECT_EQ(far, 0) << differ << " pixels differ of " << ink << " inked";
  EXPECT_LT(differ, ink / 25) << differ << " pixels differ of " << ink << " inked";

  // The text is text: Ghostscript reads it back out of the PDF.
  const auto text = run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + dir_ +
                                "/tavelin_1.pdf'");
  ASSERT_EQ(text.first, 0) << text.second;
  EXPECT_NE(text.second.find("Tavelin\u2019s machine."), std::string::npos) << text.second;
  const Reflection &first = refl[0];
  EXPECT_NE(text.second.find(list_entry(int(first.h), int(first.k), first.F >= 0 ? 1 : -1)), std::string::npos)
      << text.second;
}

// The SVG is well-formed XML; each contour piece is one polyline (one subpath of its level's path),
// however many segments the walk gave it; the title and the list are text elements.
TEST_F(OutputTest, SvgHoldsOnePolylinePerContourPieceAndItsTextAsText) {
  compute_real_map("p2_g64", true);
  PieceCounter counter;
  walk_contours(counter);
  write_out();
  free_real_map();
  ASSERT_GT(counter.pieces, 20);
  const std::string svg_path = dir_ + "/tavelin_1.svg";
  const auto lint = run_command("xmllint --noout '" + svg_path + "'");
  EXPECT_EQ(lint.first, 0) << lint.second;

  const std::string svg = read_file(svg_path);
  // The contour pens: the teal and the dark red of PenTableFollowsGridZoomAndContourCount, at the
  // contour pen's width (0.7 at grid 64, zoom 1, seven intervals); the axes' dark red pen is 0.5 wide.
  int subpaths = 0, paths = 0;
  for (const std::string &element : elements(svg, "<path ", "/>")) {
    const std::string style = attribute(element, "style"), d = attribute(element, "d");
    // The width in page units: the path's own, times the scale of its transform.
    double width = 0, a = 0, b = 0;
    const size_t w = style.find("stroke-width:");
    if (w == std::string::npos || std::sscanf(style.c_str() + w, "stroke-width:%lf", &width) != 1 ||
        std::sscanf(attribute(element, "transform").c_str(), "matrix(%lf,%lf", &a, &b) != 2)
      continue;
    if (std::fabs(width * std::sqrt(a * a + b * b) - 0.7) > 1e-6 ||
        (style.find("stroke:rgb(25%,50%,50%)") == std::string::npos &&
         style.find("stroke:rgb(50%,0%,12.5%)") == std::string::npos))
      continue;
    ++paths;
    // A subpath is an M followed by lines; cairo ends a path closed last with an M back to its start.
    for (size_t i = d.find('M'); i != std::string::npos; i = d.find('M', i + 1)) {
      const size_t next = d.find_first_of("MLCZ", i + 1);
      subpaths += next != std::string::npos && d[next] == 'L';
    }
  }
  EXPECT_EQ(paths, nof_contours) << "one path per level";
  EXPECT_EQ(subpaths, counter.pieces);

  std::vector<std::string> texts;
  for (const std::string &element : elements(svg, "<text ", "</text>"))
    texts.push_back(element.substr(element.find('>') + 1, element.size() - element.find('>') - 1 - 7));
  // All 134 reflections of p2_g64 are signed: the list stops at 100 and says there are more.
  ASSERT_EQ(nof_refl_unique, 134);
  ASSERT_EQ(texts.size(), 103u);
  EXPECT_EQ(texts[0], "Tavelin\u2019s machine.");  // the apostrophe as the PostScript font shows it
  EXPECT_NE(texts[1].find("Fourier map"), std::string::npos) << texts[1];  // the heading
  const Reflection &first = refl[0];
  EXPECT_EQ(texts[2], list_entry(int(first.h), int(first.k), first.F >= 0 ? 1 : -1));
  EXPECT_EQ(texts[102], "More.");
}

// The Patterson map of the grid-1024 benchmark set: its PostScript page is tens of megabytes of single
// segments; the PDF and the SVG of the same page are each at least ten times smaller.
TEST_F(OutputTest, FinePattersonPagesAreTenTimesSmallerThanThePostScript) {
  compute_real_map("p2_g1024", false);
  ASSERT_EQ(grid_x, 1024);
  write_out();
  free_real_map();
  const auto ps = fs::file_size(dir_ + "/tavelin.ps_1"), pdf = fs::file_size(dir_ + "/tavelin_1.pdf"),
             svg = fs::file_size(dir_ + "/tavelin_1.svg");
  std::printf("PostScript %ju bytes, PDF %ju, SVG %ju\n", static_cast<uintmax_t>(ps), static_cast<uintmax_t>(pdf),
              static_cast<uintmax_t>(svg));
  EXPECT_GT(ps, 20000000u);
  EXPECT_LT(10 * pdf, ps);
  EXPECT_LT(10 * svg, ps);
  // Too large for the fixture's own drawing of every page it leaves.
  std::remove((dir_ + "/tavelin.ps_1").c_str());
}

// D's shading shows on the PDF and the SVG (an image under the map, light orange above zero and light
// blue below), while the PostScript page stays as it was, byte for byte.
TEST_F(OutputTest, ShadingShowsOnThePdfAndSvgPagesAndLeavesThePostScript) {
  set_p2({{3, -2, 123.4567f, 4.5f, -1}});
  // The fixture's tile runs from -999 to 999.
  max_map = 999;
  scale_map = 1;
  min_map = -999;
  write_out();
  SHADED = 1;
  write_out();
  SHADED = 0;
  EXPECT_TRUE(read_file(dir_ + "/tavelin.ps_1") == read_file(dir_ + "/tavelin.ps_2"));
  EXPECT_EQ(read_file(dir_ + "/tavelin_1.svg").find("<image"), std::string::npos);
  EXPECT_NE(read_file(dir_ + "/tavelin_2.svg").find("<image"), std::string::npos);

  // Pixels of the page's map box (the screen box 520..1220 x 80..780 on the turned page) in the shades'
  // hues: orange, light blue.
  auto hues = [&](const std::string &pdf, long *orange, long *blue) {
    const Rendering r = render(dir_ + "/" + pdf);
    ASSERT_EQ(r.status, 0) << r.messages;
    const RgbImage image = read_rgb_png(r.png);
    ASSERT_GT(image.width, 0);
    const double s = SCALE_PS * 50 / 72.0, margin = 30 * 50 / 72.0;
    *orange = *blue = 0;
    for (int y = image.height - static_cast<int>((1280 - 530) * s + margin); y < image.height - static_cast<int>((1280 - 1210) * s + margin); ++y)
      for (int x = static_cast<int>(90 * s + margin); x < static_cast<int>(770 * s + margin); ++x) {
        const unsigned char *p = image.at(x, y);
        *orange += p[0] >= 240 && p[2] <= 200 && p[0] - p[2] > 40;
        *blue += p[2] >= 200 && p[0] + 30 < p[2] && p[1] < p[2];
      }
  };
  long orange = 0, blue = 0;
  hues("tavelin_1.pdf", &orange, &blue);
  EXPECT_EQ(orange, 0);
  EXPECT_EQ(blue, 0);
  hues("tavelin_2.pdf", &orange, &blue);
  EXPECT_GT(orange, 2000);
  EXPECT_GT(blue, 2000);
}

// The PDF and SVG pages (not the PostScript one) name, in a line beside the title, the data file (its
// name without the folder), the date and time they were made, the map's kind and the figures that the
// map panel's header shows.
TEST_F(OutputTest, PagesNameTheirDataFileDateMapAndFigures) {
  compute_real_map("p2_g64", true);
  std::strcpy(data_file, "/some/folder/p2_g64.in");
  const auto today = [] {
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return std::string(date);
  };
  const std::string before = today();
  write_out();
  const std::string after = today();
  char figures[160];
  format_figures(figures, sizeof figures);
  free_real_map();
  ASSERT_NE(std::string(figures), "");

  std::vector<std::string> texts;
  for (const std::string &element : elements(read_file(dir_ + "/tavelin_1.svg"), "<text ", "</text>"))
    texts.push_back(element.substr(element.find('>') + 1, element.size() - element.find('>') - 1 - 7));
  ASSERT_GE(texts.size(), 2u);
  const std::string tail = "   Fourier map   " + std::string(figures);
  EXPECT_TRUE(texts[1] == "p2_g64.in   " + before + tail || texts[1] == "p2_g64.in   " + after + tail) << texts[1];

  const auto pdf = run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + dir_ +
                               "/tavelin_1.pdf'");
  ASSERT_EQ(pdf.first, 0) << pdf.second;
  EXPECT_NE(pdf.second.find("p2_g64.in"), std::string::npos) << pdf.second;
  EXPECT_NE(pdf.second.find("Fourier map"), std::string::npos) << pdf.second;
  EXPECT_EQ(read_file(dir_ + "/tavelin.ps_1").find("p2_g64.in"), std::string::npos);
}

// The SVG's page is white (a transparent one shows a dark viewer's background, and the black text on it
// vanishes): its first drawing covers the whole A4 page in white.
TEST_F(OutputTest, SvgPageIsWhite) {
  set_p2({{3, -2, 123.4567f, 4.5f, -1}});
  write_out();
  const std::string svg = read_file(dir_ + "/tavelin_1.svg");
  const size_t first = svg.find("<rect"), drawing = svg.find("<path");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, drawing);
  const std::string rect = svg.substr(first, svg.find('>', first) - first);
  EXPECT_EQ(attribute(rect, "x"), "0");
  EXPECT_EQ(attribute(rect, "y"), "0");
  EXPECT_EQ(attribute(rect, "width"), "595");
  EXPECT_EQ(attribute(rect, "height"), "842");
  EXPECT_NE(attribute(rect, "style").find("fill:rgb(100%,100%,100%)"), std::string::npos) << rect;
}

// A's marks of the highest peaks come onto the PDF and SVG pages while the screen shows them: a number
// for every place where the screen marks a peak, and dark green crosses that Ghostscript draws from the
// PDF. The PostScript page stays as it was, byte for byte.
TEST_F(OutputTest, PeakMarksShowOnThePagesWhileOnTheScreen) {
  compute_real_map("p2_g64", true);
  find_map_peaks();
  ASSERT_GE(nof_peaks, 2);
  write_out();
  PEAKS_MARKED = 1;
  write_out();
  PEAKS_MARKED = 0;
  std::map<std::string, int> places;  // number -> places the screen marks it at
  for (int k = 0; k < MARKED_PEAKS && k < nof_peaks; ++k) {
    float xy[4][2];
    places[std::to_string(k + 1)] = map_places(peaks[k].x, peaks[k].y, xy);
  }
  free_real_map();
  EXPECT_TRUE(read_file(dir_ + "/tavelin.ps_1") == read_file(dir_ + "/tavelin.ps_2"));

  const auto marks = [&](const std::string &svg) {
    std::map<std::string, int> found;
    for (const std::string &element : elements(read_file(dir_ + "/" + svg), "<text ", "</text>"))
      if (!attribute(element, "fill").empty())
        ++found[element.substr(element.find('>') + 1, element.size() - element.find('>') - 1 - 7)];
    return found;
  };
  EXPECT_TRUE(marks("tavelin_1.svg").empty());
  EXPECT_EQ(marks("tavelin_2.svg"), places);

  const auto green = [&](const std::string &pdf) {
    const Rendering r = render(dir_ + "/" + pdf);
    EXPECT_EQ(r.status, 0) << r.messages;
    const RgbImage image = read_rgb_png(r.png);
    long n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const unsigned char *p = image.at(x, y);
        n += p[1] > p[0] + 50 && p[1] > p[2] + 40;
      }
    return n;
  };
  EXPECT_EQ(green("tavelin_1.pdf"), 0);
  EXPECT_GT(green("tavelin_2.pdf"), 100);
}
