// The control bar's one table, of its labels and their click targets, read by its drawing and by the clicks.
#pragma once
#include <string>  // for std::string

// What a click on a target of the bar does (the event loop holds the actions themselves).
enum class BarAction {
  None,  // a name or the blanks between targets
  GrowCircles,
  ShrinkCircles,
  ZoomIn,
  ZoomOut,
  ContoursUp,
  ContoursDown,
  GridFiner,
  GridCoarser,
  WriteFiles,
  ClearSigns,
};

struct BarPiece {
  const char *label;  // its text in the bar
  BarAction action = BarAction::None;
  bool repeats = false;  // holding the button on it repeats the action
  int lo = 0, hi = 0;    // window x of its clicks at text scale 1, inclusive
};

// The bar's text starts at (CONTROL_BAR_X, CONTROL_BAR_Y); a press below CONTROL_BAR_TOP and left of the
// map panel is a press in the bar (each times the text scale).
constexpr int CONTROL_BAR_X = 10, CONTROL_BAR_Y = 5, CONTROL_BAR_TOP = 18;

// The bar, left to right. The click ranges are a little wider than their labels' cells (x from 10 + 9
// times the label's first character), apart from CLEAR's, and never meet.
inline constexpr BarPiece CONTROL_BAR[] = {
    {"++", BarAction::GrowCircles, true, 1, 29},    {"REFL"}, {"--", BarAction::ShrinkCircles, true, 62, 85},    {"  "},
    {"++", BarAction::ZoomIn, true, 95, 124},       {"MAP"},  {"--", BarAction::ZoomOut, true, 140, 167},        {"  "},
    {"++", BarAction::ContoursUp, true, 180, 206},  {"CONT"}, {"--", BarAction::ContoursDown, true, 232, 255},   {"  "},
    {"++", BarAction::GridFiner, false, 267, 294},  {"GRID"}, {"--", BarAction::GridCoarser, false, 319, 343},   {"  "},
    {"PS", BarAction::WriteFiles, false, 351, 389}, {"  "},   {"CLEAR", BarAction::ClearSigns, false, 397, 441},
};

// The bar's text: its pieces' labels one after another.
std::string control_bar_text();

// The target whose clicks take window x at the given text scale; nullptr outside every target.
const BarPiece *control_bar_target(int x, int scale);
