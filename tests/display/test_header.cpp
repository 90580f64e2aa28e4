// The header band of the map panel: a row each for the status line, the figures and the read-out at the
// reference screen, the title and time kept in their places, more rows where the panel is narrow, and
// the band's background cleared before it is drawn.
#include <gtest/gtest.h>
#include <cstdio>                 // for snprintf
#include <map>                    // for std::map
#include <string>                 // for std::string
#include <vector>                 // for std::vector
#include "core/state.h"           // for header_bottom, map_figures, FIGURES_VALID, last_clicked, identified, refl, perm_note
#include "display/gl/gl.h"        // for gl_record, GlCall, GlOp, COLOUR_*
#include "display/header.h"       // for draw_header, header_rows
#include "support/fresh_state.h"  // for fresh_headless_state

namespace {

// A table of one reflection (2 4, |F| 39.16, |E| 2.31) clicked last, and a map with figures.
void clicked_state(int width, int height) {
  testing::internal::CaptureStdout();
  fresh_headless_state(width, height);
  testing::internal::GetCapturedStdout();
  nof_refl = nof_refl_unique = 1;
  refl[0] = {2, 4, 39.16f, 1, 0, 0, 0.3f, 0.4f, 1, 1};
  E_norm[0] = 2.31f;
  last_clicked = 0;
  map_shown = MAP_FOURIER;
  grid_x = grid_y = 64;
  nof_contours = 8;
  map_figures = MapFigures{0.99f, 3.9f, 0.36f, -0.53f, 1.0f, 1.0f, 1.63f, 4};
  FIGURES_VALID = 1;
}

// The texts drawn by draw_header, by the window y and x they start at.
std::map<int, std::map<int, std::string>> header_texts(std::vector<GlCall> *calls) {
  calls->clear();
  gl_record(calls);
  draw_header();
  gl_record(nullptr);
  std::map<int, std::map<int, std::string>> rows;
  for (size_t i = 1; i < calls->size(); ++i)
    if ((*calls)[i].op == GlOp::Text) rows[static_cast<int>((*calls)[i].y)][static_cast<int>((*calls)[i].x)] = (*calls)[i].text;
  return rows;
}

TEST(HeaderBand, AtTheReferenceScreenEachLineHasItsRowAndTheLabelsKeepTheirPlaces) {
  clicked_state(1280, 1024);
  std::vector<GlCall> calls;
  const auto rows = header_texts(&calls);
  // Rows 15 pixels apart from 17 below the top; the lines begin 20 right of the left column (1280 / 2.8).
  const std::map<int, std::map<int, std::string>> expected = {
      {1024 - 17,
       {{477, "Fourier map"}, {477 + 13 * 9, "zoom 1.0"}, {477 + 23 * 9, "8 contours"}, {477 + 35 * 9, "grid 64x64"},
        {477 + 47 * 9, "no stored keys"}, {1280 - 133, "Tavelin's map."}}},
      {1024 - 32,
       {{477, "skew  0.99"}, {477 + 11 * 9, "neg 0.36"}, {477 + 20 * 9, "min -0.53"}, {477 + 30 * 9, "S2 1.00"},
        {477 + 38 * 9, "fig  1.63"}}},
      {1024 - 47, {{477, "   2    4"}, {477 + 11 * 9, "|E|  2.31"}}},
  };
  for (const auto &row : expected)
    for (const auto &text : row.second)
      EXPECT_EQ(rows.at(row.first).at(text.first), text.second) << row.first << " " << text.first;
  ASSERT_EQ(rows.at(1024 - 32).count(1280 - 223), 1u);  // the time of the map, beside the figures
  EXPECT_EQ(rows.at(1024 - 32).at(1280 - 223).size(), 24u);
  EXPECT_EQ(rows.size(), 3u);
  // The band's background first, from the panel's left edge (1280 / 2.8 + 10) to the top right corner.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].colour, COLOUR_BACKGROUND);
  EXPECT_EQ(calls[1].op, GlOp::Box);
  EXPECT_EQ(calls[1].x, 467);
  EXPECT_EQ(calls[1].x2, 1280);
  EXPECT_EQ(calls[1].y2, 1024);
  EXPECT_EQ(calls[1].y, header_bottom + 1);
  // Four rows (the longest status line takes two at this width): the lowest base line 1024 - 62, its
  // descenders 3 below, and 4 pixels to spare down to the map's highest row.
  EXPECT_EQ(header_rows(), 4);
  EXPECT_EQ(header_bottom, 1024 - 69);
}

TEST(HeaderBand, NarrowPanelsWrapAtFieldsAndWideScreensScaleTheRows) {
  const struct {
    int width, height;
    int rows;          // rows the band holds
    int first_key_row; // the row of "no stored keys"
    bool labelled;     // the title and the time of the map shown
  } cases[] = {
      // 1000: the left column keeps 457 for the message text, the rows hold (1000 - 10 - 477) / 9 = 57 cells;
      // the status line (61) breaks before its last field, no room is left for the labels.
      {1000, 1024, 4, 1, false},
      // 800: 34 cells a row; the longest lines take 3 + 2 + 2 rows.
      {800, 600, 7, 1, false},
      // 3840 x 2160: text twice as large, 119 cells beside the title: one row each.
      {3840, 2160, 3, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    clicked_state(c.width, c.height);
    const int s = c.width == 3840 ? 2 : 1;
    EXPECT_EQ(header_rows(), c.rows);
    EXPECT_EQ(header_bottom, c.height - (24 + 15 * (c.rows - 1)) * s);
    std::vector<GlCall> calls;
    const auto rows = header_texts(&calls);
    const int key_y = c.height - (17 + 15 * c.first_key_row) * s;
    bool found = false;
    for (const auto &t : rows.at(key_y)) found = found || t.second == "no stored keys";
    EXPECT_TRUE(found);
    // The figures begin the row after the status line's last, the read-out the row after them.
    EXPECT_EQ(rows.at(key_y - 15 * s).begin()->second, "skew  0.99");
    EXPECT_EQ(rows.at(key_y - 15 * s).begin()->first, static_cast<int>(transWidth) + 20 * s);
    EXPECT_EQ(rows.count(c.height - 17 * s) && rows.at(c.height - 17 * s).count(c.width - 133 * s), c.labelled);
    for (const auto &row : rows) {
      EXPECT_GT(row.first - 3 * s, header_bottom) << "a row reaches into the map";
      EXPECT_LE(row.first + 12 * s, c.height) << "a row is cut at the top";
      for (const auto &t : row.second)
        EXPECT_LE(t.first + 9 * s * static_cast<int>(t.second.size()), c.width) << t.second;
    }
  }
}

TEST(HeaderBand, TheReadOutShowsTheIdentifiedReflectionWhileItIsOutlined) {
  clicked_state(1280, 1024);
  refl[0].phased = 1;
  COSBH = 1;
  identified = 0;
  std::vector<GlCall> calls;
  auto rows = header_texts(&calls);
  // d = 1 / sqrt(0.3^2 + 0.4^2) = 2.0 A.
  std::string read_out;
  for (const auto &t : rows.at(1024 - 47)) read_out += t.second + "|";
  EXPECT_EQ(read_out, "   2    4||F|=   39.16||E|=2.31|d= 2.0A|is (+)|");
  identified = -1;
  rows = header_texts(&calls);
  EXPECT_EQ(rows.at(1024 - 47).begin()->second, "   2    4");
  EXPECT_EQ(rows.at(1024 - 47).rbegin()->second, "|E|  2.31");
}

// The permutation's note begins the read-out row and takes no row of its own: the band keeps its rows,
// and where the row is narrow the read-out's last fields give way to the note.
TEST(HeaderBand, ThePermutationNoteBeginsTheReadOutRow) {
  const struct {
    int width, height;
    int readout_y;  // the read-out row's base line (rows as in the cases above)
    std::string row;
  } cases[] = {
      {1280, 1024, 1024 - 47, "chosen 3 of 12|   2    4||E|  2.31|"},
      // 800: 34 cells a row, this status line (61 cells) on two, the figures (47) on two: the fifth row;
      // "chosen 3 of 12" (14) and "   2    4" (9) with their gap fill 24, "|E|  2.31" (9) goes to the sixth.
      {800, 600, 600 - (17 + 15 * 4), "chosen 3 of 12|   2    4|"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    clicked_state(c.width, c.height);
    const int rows_before = header_rows(), bottom_before = header_bottom;
    std::snprintf(perm_note, sizeof perm_note, "%s", "chosen 3 of 12");
    std::vector<GlCall> calls;
    const auto rows = header_texts(&calls);
    std::string row;
    for (const auto &t : rows.at(c.readout_y)) row += t.second + "|";
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(header_rows(), rows_before);
    EXPECT_EQ(header_bottom, bottom_before);
    perm_note[0] = '\0';
  }
}

}  // namespace
