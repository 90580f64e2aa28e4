// The one page of an output set, drawn through a canvas: the PostScript page and the cairo pages (PDF,
// SVG) are fed the same calls, so they show the same page.
#pragma once

// The pen of the lattice axes on the page; it has no screen colour.
constexpr int COLOUR_PAGE_AXES = 1;

// The paper: A4 in PostScript units, as Ghostscript takes a page that names no size.
constexpr double PAGE_WIDTH = 595;
constexpr double PAGE_HEIGHT = 842;

// What draws a page. Text stands in the page turned a quarter turn (x runs down the paper), in
// PostScript units; every other point is a screen pixel, put on the paper by page_point.
struct PageCanvas {
  virtual ~PageCanvas() = default;
  // The title, in 16-point bold.
  virtual void title(double x, double y, const char *text) = 0;
  // The line beside the title that names the data file, the date, the map and its figures (the
  // PostScript page has none).
  virtual void heading(double x, double y, const char *text) = 0;
  // A line of the signed-reflection list, in 9-point monospace; the last line says there are more.
  virtual void list_entry(double x, double y, const char *text) = 0;
  virtual void list_more(double x, double y, const char *text) = 0;
  // The end of the turned text: the screen's drawing follows.
  virtual void turn_back() = 0;
  // The pen of a screen colour index (see page_colour); an index without a line colour changes nothing.
  virtual void pen(int index) = 0;
  virtual void line(double sx1, double sy1, double sx2, double sy2) = 0;
  // A disc drawn as a ring as wide as its radius r (screen pixels) is long, in the disc colour of the
  // index; without one, in the colour last set.
  virtual void disc(double sx, double sy, double r, int index) = 0;
  // The shaded map under the contours (the PostScript page has none).
  virtual void shading() = 0;
  // A peak's mark, as on the screen: a cross with arms of arm pixels at (sx, sy) and its number beside it
  // (the PostScript page has none).
  virtual void peak(double sx, double sy, double arm, const char *number) = 0;
  virtual void finish() = 0;
};

// Draws the page of the current state: title and heading, signed-reflection list, lattice axes and discs,
// then the map's shading (when on), cell frame, contours and the peaks' marks (when on).
void draw_page(PageCanvas &canvas);

// The heading of the page: the data file's name, the date and time, the map's kind and its figures.
void page_heading(char *buf, int size);

// Page point, in PostScript units from the lower left, of the screen point (sx, sy): the screen turned
// a quarter turn, 30 units of margin.
void page_point(double sx, double sy, double *px, double *py);

// The page's colours by screen colour index: the pen of a line and the ink of a disc, red, green and
// blue as the PostScript page writes them. A line width of 0 means the contour pen, which follows the map.
struct PageColour {
  int index;
  const char *line;   // setrgbcolor of a line, or nullptr
  float line_width;   // fixed pen, or 0 for the contour pen
  const char *disc;   // setrgbcolor of a disc, or nullptr
};
const PageColour *page_colour(int index);
// Red, green and blue of a "r g b setrgbcolor" text.
void page_rgb(const char *setrgbcolor, double rgb[3]);
// Width of the contour pen: it follows the grid, the zoom and the number of levels, so the page
// looks like the screen.
double contour_pen_width();
