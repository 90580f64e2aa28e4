// Tests of the control bar's table: the text drawn and the click targets read from it agree.
#include <gtest/gtest.h>          // for TEST, EXPECT_EQ
#include <string>                 // for std::string
#include "display/control_bar.h"  // for CONTROL_BAR, control_bar_text, control_bar_target

namespace {

TEST(ControlBar, TextIsTheLabelsInOrder) {
  // The bar as the screen shows it.
  EXPECT_EQ(control_bar_text(), "++REFL--  ++MAP--  ++CONT--  ++GRID--  PS  CLEAR");
}

TEST(ControlBar, EveryTargetCoversItsLabelAndNoneMeet) {
  int cell = 0, last_hi = -1;
  for (const BarPiece &piece : CONTROL_BAR) {
    const int first = CONTROL_BAR_X + 9 * cell,
              last = first + 9 * static_cast<int>(std::string(piece.label).size()) - 1;
    cell += static_cast<int>(std::string(piece.label).size());
    if (piece.action == BarAction::None) continue;
    EXPECT_LE(piece.lo, first) << piece.label << " at cell " << cell;
    EXPECT_GE(piece.hi, last) << piece.label << " at cell " << cell;
    EXPECT_GT(piece.lo, last_hi) << piece.label << " at cell " << cell;
    last_hi = piece.hi;
  }
}

TEST(ControlBar, ClicksFindTheirTargetsAtEveryScale) {
  // The ranges of the program's manual: ++ of ++REFL-- 1 to 29, -- of ++GRID-- 319 to 343, CLEAR 397 to 441.
  const struct {
    int x, scale;
    BarAction expected;
  } cases[] = {
      {0, 1, BarAction::None},         {1, 1, BarAction::GrowCircles},   {29, 1, BarAction::GrowCircles},
      {30, 1, BarAction::None},        {319, 1, BarAction::GridCoarser}, {343, 1, BarAction::GridCoarser},
      {397, 1, BarAction::ClearSigns}, {441, 1, BarAction::ClearSigns},  {442, 1, BarAction::None},
      {1, 2, BarAction::None},         {2, 2, BarAction::GrowCircles},   {58, 2, BarAction::GrowCircles},
      {59, 2, BarAction::None},        {882, 2, BarAction::ClearSigns},  {883, 2, BarAction::None},
  };
  for (const auto &c : cases) {
    const BarPiece *piece = control_bar_target(c.x, c.scale);
    EXPECT_EQ(piece ? piece->action : BarAction::None, c.expected) << "x " << c.x << " at scale " << c.scale;
  }
}

}  // namespace
