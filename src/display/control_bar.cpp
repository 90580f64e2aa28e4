// The control bar's text and the target under a click, from its one table.
#include "display/control_bar.h"

std::string control_bar_text() {
  std::string text;
  for (const BarPiece &piece : CONTROL_BAR) text += piece.label;
  return text;
}

const BarPiece *control_bar_target(int x, int scale) {
  for (const BarPiece &piece : CONTROL_BAR)
    if (piece.action != BarAction::None && x >= piece.lo * scale && x <= piece.hi * scale) return &piece;
  return nullptr;
}
