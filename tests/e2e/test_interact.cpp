// The real program driven through the event loop: signs, F(000), the control bar, stored combinations,
// map read-outs, superposition maps and the help pages.
#include <gtest/gtest.h>
#include <cstdio>                     // for snprintf
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "display/gl/gl.h"            // for COLOUR_TEXT, COLOUR_PLUS, COLOUR_MINUS, COLOUR_LOW_CONTOUR
#include "support/run.h"              // for run_tavelin, read_snapshot
#include "test_interact_helpers.h"    // for Layout, after_startup, PATTERSON

using Lines = std::vector<std::string>;
using View = Layout::View;

static std::string at(std::pair<int, int> p) { return std::to_string(p.first) + " " + std::to_string(p.second); }

// The lattice origin, where F(000) is clicked: (1280 / 5.6, 1280 / 5.6 + 100) = (228.6, 328.6).
static const std::string ORIGIN = "228 328";

// The F(000) messages of p2_g64.in, whose largest |F| is 51.09: each step is 5.109, and F(000) starts at 0.
// Taking the step away again in single precision leaves a trace far below the second decimal: +0.00.
static const char *const F000_PLUS_1 = " F(000) set to      +5.11";
static const char *const F000_PLUS_2 = " F(000) set to     +10.22";
static const char *const F000_ZERO = " F(000) set to      +0.00";
static const char *const F000_MINUS_1 = " F(000) set to      -5.11";

// The click messages as the user sees them: indices, |F| from the file, d = 1 / |h a* + k b*|.
// p4g_g64.in: a = b = 14, gamma 90, so d = 14 / sqrt(h^2 + k^2).
static const char *const P4G_45_PLUS = "   4    5, |F|=     28.76, d=  2.2A made (+).";  // copy of (5, 4); 14/sqrt(41)
static const char *const P4G_31_MINUS = "   3    1, |F|=     45.31, d=  4.4A made (-).";  // 14/sqrt(10) = 4.43
static const char *const P4G_31_MATE_UNSET = "  -3   -1, |F|=     45.31, d=  4.4A made (?).";
// p2_g64.in: a = 10, b = 12.5, gamma 105: 1/d^2 = (h^2/a^2 + k^2/b^2 - 2hk cos(gamma)/(ab)) / sin^2(gamma).
// (2, 1): (0.04 + 0.0064 + 0.0082822) / 0.9330127 = 0.058608, d = 4.13.
static const char *const P2_21_PLUS = "   2    1, |F|=     47.85, d=  4.1A made (+).";
static const char *const P2_21_MINUS = "   2    1, |F|=     47.85, d=  4.1A made (-).";
static const char *const P2_21_UNSET = "   2    1, |F|=     47.85, d=  4.1A made (?).";
// (0, 2): 0.0256 / 0.9330127 = 0.027438, d = 6.04.
static const char *const P2_02_PLUS = "   0    2, |F|=     51.09, d=  6.0A made (+).";

// Control-bar targets, clicked in the middle of their x range.
static const char *const REFL_UP = "click LEFTMOUSE 15 5\n";
static const char *const MAP_UP = "click LEFTMOUSE 110 5\n";
static const char *const MAP_DOWN = "click LEFTMOUSE 150 5\n";
static const char *const CONT_UP = "click LEFTMOUSE 190 5\n";
static const char *const CONT_DOWN = "click LEFTMOUSE 240 5\n";
static const char *const GRID_DOWN = "click LEFTMOUSE 330 5\n";
static const char *const PS = "click LEFTMOUSE 370 5\n";
static const char *const CLEAR = "click LEFTMOUSE 420 5\n";

static std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(InteractRun, ClickOnACopySignsTheWholeSetAndMissesDoNothing) {
  Layout p4g("p4g_g64.in");
  // The eight copies of (5, 4) and of (3, 1) under the point group 4mm of p4g. The four operators with the
  // glide translation (1/2, 1/2), which turn (h, k) into (h, -k), (-h, k), (k, h) and (-k, -h), change the
  // sign by (-1)^(h + k): for (5, 4) they do, for (3, 1) every copy keeps the sign.
  // (4, 5) made (+) makes (5, 4) (-): so its rotation and inversion copies (-), its mirror copies (+).
  const struct {
    int h, k, colour;
  } copies_54[] = {{5, 4, COLOUR_MINUS},   {-5, -4, COLOUR_MINUS}, {-4, 5, COLOUR_MINUS}, {4, -5, COLOUR_MINUS},
                   {5, -4, COLOUR_PLUS},   {-5, 4, COLOUR_PLUS},   {4, 5, COLOUR_PLUS},   {-4, -5, COLOUR_PLUS}};
  const int copies_31[][2] = {{3, 1}, {-3, -1}, {-1, 3}, {1, -3}, {3, -1}, {-3, 1}, {1, 3}, {-1, -3}};
  int copy = p4g.find(4, 5), v = p4g.find(3, 1), v_mate = p4g.find(-3, -1);
  ASSERT_GE(copy, 0);
  ASSERT_GE(v, 0);
  ASSERT_GE(v_mate, 0);
  // A press below the lattice: the lattice reaches at most 228.6 pixels from its origin (228.6, 328.6).
  std::string miss = "click LEFTMOUSE 5 105\n";
  RunResult r = run_scripted("p4g_g64.in", p4g.click("LEFTMOUSE", copy) + "snapshot plus.png\n" +
                                      p4g.click("RIGHTMOUSE", v) + "snapshot minus.png\n" +
                                      p4g.click("MIDDLEMOUSE", v_mate) + miss + "snapshot end.png\n");
  Lines expected = {P4G_45_PLUS, P4G_31_MINUS, P4G_31_MATE_UNSET};
  expect_lines(after_startup(r), expected);

  Snapshot plus = read_snapshot(r.dir + "/plus.png");
  ASSERT_GT(plus.width, 0);
  for (const auto &c : copies_54) {
    const int x = p4g.find(c.h, c.k);
    ASSERT_GE(x, 0);
    auto p = p4g.pixel(x);
    EXPECT_EQ(plus.at(p.first, p.second), c.colour) << "(" << c.h << ", " << c.k << ")";
  }
  Snapshot minus = read_snapshot(r.dir + "/minus.png");
  Snapshot end = read_snapshot(r.dir + "/end.png");
  for (const auto &c : copies_31) {
    const int x = p4g.find(c[0], c[1]);
    ASSERT_GE(x, 0);
    auto p = p4g.pixel(x);
    EXPECT_EQ(plus.at(p.first, p.second), COLOUR_TEXT) << "(" << c[0] << ", " << c[1] << ")";
    EXPECT_EQ(minus.at(p.first, p.second), COLOUR_MINUS) << "(" << c[0] << ", " << c[1] << ")";
    EXPECT_EQ(end.at(p.first, p.second), COLOUR_TEXT) << "(" << c[0] << ", " << c[1] << ")";
  }
}

TEST(InteractRun, F000StepsAndClearKeepsIt) {
  Layout p2("p2_g64.in");
  int r1 = p2.find(2, 1);
  ASSERT_GE(r1, 0);
  RunResult r = run_scripted("p2_g64.in", "snapshot start.png\n" + p2.click("LEFTMOUSE", r1) + "snapshot signed.png\n" +
                                     CLEAR + "snapshot cleared.png\n" + "click LEFTMOUSE " + ORIGIN + "\n" +
                                     repeat("click RIGHTMOUSE " + ORIGIN + "\n", 2) + "click MIDDLEMOUSE " +
                                     ORIGIN + "\n" + p2.click("LEFTMOUSE", r1) + CLEAR + "click LEFTMOUSE " +
                                     ORIGIN + "\n");
  Lines expected = {P2_21_PLUS, PATTERSON,  // CLEAR
                    F000_PLUS_1, PATTERSON, F000_ZERO, PATTERSON, F000_MINUS_1, PATTERSON,
                    PATTERSON,  // middle button on F(000): a new map, no message
                    P2_21_PLUS, PATTERSON, F000_ZERO, PATTERSON};
  expect_lines(after_startup(r), expected);

  // CLEAR brings back the unsigned circle and the very same Patterson map.
  Snapshot start = read_snapshot(r.dir + "/start.png"), signed_ = read_snapshot(r.dir + "/signed.png"),
           cleared = read_snapshot(r.dir + "/cleared.png");
  ASSERT_GT(start.width, 0);
  auto p = p2.pixel(r1);
  EXPECT_EQ(signed_.at(p.first, p.second), COLOUR_PLUS);
  EXPECT_EQ(cleared.at(p.first, p.second), COLOUR_TEXT);
  int x0 = static_cast<int>(1280 / 2.8) + 11;
  for (int colour : {COLOUR_TEXT, COLOUR_LOW_CONTOUR}) {
    int before = start.count(colour, x0, 0, 1279, 1024 - 40);
    EXPECT_GT(before, 0);
    EXPECT_EQ(cleared.count(colour, x0, 0, 1279, 1024 - 40), before) << "colour " << colour;
    EXPECT_NE(signed_.count(colour, x0, 0, 1279, 1024 - 40), before) << "colour " << colour;
  }
}

TEST(InteractRun, ZoomAndPanLimitsShowInTheReadOuts) {
  Layout p2("p2_g64.in");
  auto probe = p2.map_pixel(1.3, 0.2);
  std::string click = "click LEFTMOUSE " + at(probe) + "\n";
  RunResult r = run_scripted("p2_g64.in", std::string("key LEFTARROWKEY\n") + MAP_UP + click +  // arrows idle at zoom 1
                                     repeat("key RIGHTARROWKEY\n", 10) + click +    // nine steps to 0.95
                                     repeat("key DOWNARROWKEY\n", 10) + click +     // nine steps to 0.05
                                     MAP_DOWN + click +                             // zoom 1: centre reset
                                     repeat(MAP_DOWN, 9) + click +                  // stops at 0.2
                                     repeat(MAP_UP, 50) + click +                   // stops at 5
                                     repeat("key UPARROWKEY\n", 2) + MAP_DOWN + click);  // centre kept above 1
  // The view after each group of actions: zoom steps of 0.1, centre steps of 0.05 within 0.05 .. 0.95.
  Lines expected = {PATTERSON, p2.readout(probe, View{1.1, 0.5, 0.5})};
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{1.1, 0.95, 0.5}));
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{1.1, 0.95, 0.05}));
  expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{1, 0.5, 0.5}));
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{0.2, 0.5, 0.5}));
  for (int i = 0; i < 50; ++i) expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{5, 0.5, 0.5}));
  for (int i = 0; i < 3; ++i) expected.push_back(PATTERSON);
  expected.push_back(p2.readout(probe, View{4.9, 0.5, 0.6}));
  expect_lines(after_startup(r), expected);
}

TEST(InteractRun, EachPressActsOnceAndOnlySteppingTargetsRepeat) {
  Layout p2("p2_g64.in");
  int r1 = p2.find(2, 1);
  ASSERT_GE(r1, 0);
  // "hold DEV MS" keeps the device down for MS of script time: a stepping target acts at once, again after
  // 400 ms and then every 100 ms while held, so a 1500 ms hold acts at 0, 400, 500, ..., 1400: 12 times.
  // Every other press acts once however long it is held, and a second button pressed meanwhile acts once too.
  RunResult r = run_scripted("p2_g64.in", "move " + at(p2.pixel(r1)) + "\n" +
                                     "press LEFTMOUSE\nwait 5\npress RIGHTMOUSE\nwait 5\n"
                                     "release RIGHTMOUSE\nrelease LEFTMOUSE\n"
                                     "hold MIDDLEMOUSE 1500\n"
                                     "move " + ORIGIN + "\nhold LEFTMOUSE 1500\n"
                                     "move 110 5\nhold LEFTMOUSE 1500\n"   // ++ of ++MAP--: zoom 2.2
                                     "hold RIGHTARROWKEY 350\n"             // one pan step only
                                     "move 420 5\nhold LEFTMOUSE 1500\n"); // CLEAR: once
  Lines expected = {P2_21_PLUS, P2_21_MINUS, P2_21_UNSET, PATTERSON};
  // Twelve steps of a tenth of the largest |F| (51.09 in the file), each added in double and kept as float.
  float f000 = 0;
  for (int i = 0; i < 12; ++i) {
    f000 = static_cast<float>(f000 + 0.1 * 51.09f);
    char message[64];
    std::snprintf(message, sizeof message, " F(000) set to %+10.2f", f000);
    expected.push_back(message);
    expected.push_back(PATTERSON);
  }
  for (int i = 0; i < 12 + 1 + 1; ++i) expected.push_back(PATTERSON);
  expect_lines(after_startup(r), expected);
}

TEST(InteractRun, WheelZoomsOverTheMapAndSizesCirclesOverTheLattice) {
  Layout p2("p2_g64.in");
  int r1 = p2.find(2, 1);
  auto centre = p2.pixel(r1);
  auto probe = p2.map_pixel(0.3, 0.2);
  const std::string over_lattice = "231 331";  // beside the origin, on no circle
  RunResult r = run_scripted("p2_g64.in", "snapshot start.png\n" +
                                     repeat("click WHEELUP " + over_lattice + "\n", 3) + "snapshot grown.png\n" +
                                     repeat("click WHEELDOWN " + over_lattice + "\n", 6) + "snapshot shrunk.png\n" +
                                     repeat("click WHEELUP " + at(probe) + "\n", 2) +
                                     "click WHEELDOWN " + at(probe) + "\n" + "click LEFTMOUSE " + at(probe) + "\n");
  // Three zoom steps and the read-out at zoom 1.1; the circles changed no map.
  expect_lines(after_startup(r), {PATTERSON, PATTERSON, PATTERSON, p2.readout(probe, View{1.1, 0.5, 0.5})});

  // The circle of (2, 1) grows by 5% a step and shrinks by 5% a step: count its pixels along a row.
  auto width = [&](const char *file) {
    Snapshot s = read_snapshot(r.dir + "/" + file);
    int n = 0;
    for (int x = centre.first - 40; x <= centre.first + 40; ++x) n += s.width > 0 && s.at(x, centre.second) == COLOUR_TEXT;
    return n;
  };
  const int start = width("start.png"), grown = width("grown.png"), shrunk = width("shrunk.png");
  EXPECT_GT(grown, start);
  EXPECT_LT(shrunk, start);
}

TEST(InteractRun, StoredCombinationSuperpositionAndReadOuts) {
  Layout p2("p2_g64.in");
  int a = p2.find(0, 2), b = p2.find(2, 1), a_mate = p2.find(0, -2), b_mate = p2.find(-2, -1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(a_mate, 0);
  ASSERT_GE(b_mate, 0);
  std::string origin = "click LEFTMOUSE " + ORIGIN + "\n";
  auto probe = p2.map_pixel(0.3, 0.2);
  std::string at_probe = at(probe) + "\n";
  RunResult r = run_scripted("p2_g64.in", p2.click("LEFTMOUSE", a) + p2.click("RIGHTMOUSE", b) + origin +
                                     "key F3KEY\n" + origin + "click MIDDLEMOUSE " + at_probe + CLEAR +
                                     "click MIDDLEMOUSE " + at_probe + "click RIGHTMOUSE " + at_probe +
                                     "click LEFTMOUSE " + at_probe + MAP_UP + "key F3KEY\n" +
                                     "snapshot restored.png\n" + origin + "key F3KEY\n");
  std::string fourier = p2.readout(probe, View(), "x,y"), patterson = p2.readout(probe, View());
  std::string located = p2.readout(probe, View(), "u,v", "point located at");
  Lines expected = {P2_02_PLUS, P2_21_MINUS, F000_PLUS_1,
                    "Combination stored in F3 key.", F000_PLUS_2,
                    fourier,  // signs given: every button reads off x,y
                    PATTERSON,
                    "Sum Patterson superposition function on", located,
                    "Click CLEAR to go back to Patterson function",
                    "Minimum Patterson superposition function on", located,
                    "Click CLEAR to go back to Patterson function",
                    patterson, PATTERSON,  // zoom shows the Patterson map again
                    "Restoring combination from F3 key.",
                    F000_PLUS_2,  // F(000) came back with the signs
                    "Restoring combination from F3 key."};
  expect_lines(after_startup(r), expected);
  Snapshot restored = read_snapshot(r.dir + "/restored.png");
  ASSERT_GT(restored.width, 0);
  // In p2 a reflection and its mate (-h, -k) share the sign.
  for (int x : {a, a_mate}) {
    auto p = p2.pixel(x);
    EXPECT_EQ(restored.at(p.first, p.second), COLOUR_PLUS);
  }
  for (int x : {b, b_mate}) {
    auto p = p2.pixel(x);
    EXPECT_EQ(restored.at(p.first, p.second), COLOUR_MINUS);
  }
}

TEST(InteractRun, ContourCountGridAndPs) {
  Layout p2("p2_g64.in");
  std::string signs = p2.click("LEFTMOUSE", p2.find(0, 2)) + p2.click("LEFTMOUSE", p2.find(2, 1)) +
                      p2.click("RIGHTMOUSE", p2.find(2, 3));
  RunResult r = run_scripted("p2_g64.in", signs + repeat(CONT_UP, 31) + "snapshot c38.png\n" + CONT_UP +
                                     "snapshot c39.png\n" + repeat(CONT_UP, 5) + "snapshot c39b.png\n" +
                                     repeat(CONT_DOWN, 36) + "snapshot c3.png\n" + CONT_DOWN +
                                     "snapshot c2.png\n" + repeat(CONT_DOWN, 5) + "snapshot c2b.png\n" +
                                     repeat(GRID_DOWN, 3) + "snapshot grid4.png\n" + PS + REFL_UP);
  auto contour_pixels = [&](const char *name) {
    Snapshot s = read_snapshot(r.dir + "/" + name);
    int x0 = static_cast<int>(1280 / 2.8) + 11;
    return std::vector<int>{s.count(COLOUR_TEXT, x0, 0, 1279, 1024 - 40),
                            s.count(COLOUR_LOW_CONTOUR, x0, 0, 1279, 1024 - 40)};
  };
  EXPECT_EQ(contour_pixels("c39.png"), contour_pixels("c39b.png"));
  EXPECT_NE(contour_pixels("c38.png"), contour_pixels("c39.png"));
  EXPECT_EQ(contour_pixels("c2.png"), contour_pixels("c2b.png"));
  EXPECT_NE(contour_pixels("c3.png"), contour_pixels("c2.png"));
  // Every DETAIL down to 4 gives the smallest grid, 64 by 64 (largest indices 8 and 10): each step down is refused,
  // nothing is planned again, and the map stays.
  EXPECT_EQ(count_lines(r.lines, "Grid for FFT will be 64 64 along h and k."), 1);
  EXPECT_EQ(count_lines(r.lines, "No coarser grid: 64 by 64 points is the least."), 3);
  EXPECT_EQ(contour_pixels("grid4.png"), contour_pixels("c2b.png"));
  Lines got = after_startup(r);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(Lines(got.end() - 4, got.end()), (Lines{"Writing out postscript and current phase set",
                                                     "Wrote phased.out_1, MAXENT_1.in, tavelin.ps_1.",
                                                     "Wrote peaks_1.out, tavelin_1.pdf, tavelin_1.svg.", "Done."}));
}

TEST(InteractRun, HelpPagesTurnWithSpace) {
  RunResult r = run_scripted("p2_g64.in", "key HKEY\nwait 3\nkey SPACEKEY\n");
  Lines got = after_startup(r);
  ASSERT_EQ(got.size(), 24u + 25u) << r.out;
  EXPECT_EQ(got[1], "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(got[22], "Press the <SPACE> key for the next help page ");
  EXPECT_EQ(got[23], "ESC or any key closes this page");
  EXPECT_EQ(got[24], "*************************************************");
  EXPECT_EQ(got[25], "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(got[38], "*** More keys ***********************************");
  EXPECT_EQ(got[44], "* T            sign hints on / off              *");
  EXPECT_EQ(got[48], "ESC or any key closes this page");
  // The SPACE that turned the page did not open the permutation choice.
  EXPECT_EQ(count_lines(r.lines, "* You have entered the permutation mode :       *"), 0);
}

TEST(InteractRun, AnyOtherPressOnTheFirstHelpPageClosesItAndActs) {
  Layout p2("p2_g64.in");
  const int r21 = p2.find(2, 1);
  ASSERT_GE(r21, 0);
  const struct {
    std::string press;
    Lines after;  // what follows page 1
  } cases[] = {
      {p2.click("LEFTMOUSE", r21), {P2_21_PLUS}},
      {MAP_UP, {"Patterson shown. Contours every 4% of origin peak."}},
      // ESC closes the page and does nothing else: the click after it acts.
      {"key ESCKEY\n" + p2.click("LEFTMOUSE", r21), {P2_21_PLUS}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.press);
    RunResult r = run_scripted("p2_g64.in", "key HKEY\nwait 3\n" + c.press);
    EXPECT_EQ(r.status, 1);
    Lines got = after_startup(r);
    ASSERT_EQ(got.size(), 24u + c.after.size()) << r.out;
    EXPECT_EQ(got[23], "ESC or any key closes this page");
    EXPECT_EQ(Lines(got.begin() + 24, got.end()), c.after);
  }
}
