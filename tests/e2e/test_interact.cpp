// The real program driven through the event loop: signs, F(000), the control bar, stored combinations,
// map read-outs, superposition maps and the help pages.
#include <gtest/gtest.h>
#include <cstdio>                     // for snprintf
#include <string>                     // for std::string
#include <vector>                     // for std::vector
#include "display/gl/gl.h"            // for COLOUR_TEXT
#include "interact/probe.h"           // for screen_to_fractional
#include "support/run.h"              // for run_tavelin, read_snapshot
#include "test_interact_helpers.h"    // for Layout, after_startup, PATTERSON

using Lines = std::vector<std::string>;

static std::string at(std::pair<int, int> p) { return std::to_string(p.first) + " " + std::to_string(p.second); }

static std::string f000_message(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " F(000) set to %+10.2f", value);
  return buf;
}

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
  int n = p4g.unique();
  int u = p4g.find(5, 4);  // h + k odd: operators 3 to 6 of p4g change the sign
  int v = p4g.find(3, 1);  // h + k even: every copy keeps the sign
  ASSERT_GE(u, 0);
  ASSERT_GE(v, 0);
  int copy = 3 * n + u;  // (4, 5)
  ASSERT_EQ(static_cast<int>(p4g.record(copy).h), 4);
  int v_mate = 7 * n + v;  // (-3, -1)
  double half = 1280 / 2.8 * 0.5;
  std::string miss = "click LEFTMOUSE 5 " + std::to_string(static_cast<int>(Ytrans - half) + 5) + "\n";
  RunResult r = run_scripted("p4g_g64.in", p4g.click("LEFTMOUSE", copy) + "snapshot plus.png\n" +
                                      p4g.click("RIGHTMOUSE", v) + "snapshot minus.png\n" +
                                      p4g.click("MIDDLEMOUSE", v_mate) + miss + "snapshot end.png\n");
  Lines expected = {p4g.click_message(copy, "(+)"), p4g.click_message(v, "(-)"),
                    p4g.click_message(v_mate, "(?)")};
  expect_lines(after_startup(r), expected);

  Snapshot plus = read_snapshot(r.dir + "/plus.png");
  ASSERT_GT(plus.width, 0);
  const char *signs = "---++++-";  // blocks 0..7 of (5, 4) after (4, 5) was made (+)
  for (int j = 0; j < 8; ++j) {
    auto p = p4g.pixel(j * n + u);
    EXPECT_EQ(plus.at(p.first, p.second), signs[j] == '+' ? 90 : 227) << "block " << j;
  }
  Snapshot minus = read_snapshot(r.dir + "/minus.png");
  Snapshot end = read_snapshot(r.dir + "/end.png");
  for (int j = 0; j < 8; ++j) {
    auto p = p4g.pixel(j * n + v);
    EXPECT_EQ(plus.at(p.first, p.second), 173) << "block " << j;
    EXPECT_EQ(minus.at(p.first, p.second), 227) << "block " << j;
    EXPECT_EQ(end.at(p.first, p.second), 173) << "block " << j;
  }
}

TEST(InteractRun, F000StepsAndClearKeepsIt) {
  Layout p2("p2_g64.in");
  int r1 = p2.find(2, 1);
  std::string origin = at({static_cast<int>(Xtrans), static_cast<int>(Ytrans)});
  RunResult r = run_scripted("p2_g64.in", "snapshot start.png\n" + p2.click("LEFTMOUSE", r1) + "snapshot signed.png\n" +
                                     CLEAR + "snapshot cleared.png\n" + "click LEFTMOUSE " + origin + "\n" +
                                     repeat("click RIGHTMOUSE " + origin + "\n", 2) + "click MIDDLEMOUSE " +
                                     origin + "\n" + p2.click("LEFTMOUSE", r1) + CLEAR + "click LEFTMOUSE " +
                                     origin + "\n");
  float f1 = static_cast<float>(0.0f + 0.1 * p2.max_amplitude());
  float f2 = static_cast<float>(f1 - 0.1 * p2.max_amplitude());
  float f3 = static_cast<float>(f2 - 0.1 * p2.max_amplitude());
  float f4 = static_cast<float>(f3 + 0.1 * p2.max_amplitude());
  Lines expected = {p2.click_message(r1, "(+)"), PATTERSON,  // CLEAR
                    f000_message(f1), PATTERSON, f000_message(f2), PATTERSON, f000_message(f3), PATTERSON,
                    PATTERSON,  // middle button on F(000): a new map, no message
                    p2.click_message(r1, "(+)"), PATTERSON, f000_message(f4), PATTERSON};
  expect_lines(after_startup(r), expected);

  // CLEAR brings back the unsigned circle and the very same Patterson map.
  Snapshot start = read_snapshot(r.dir + "/start.png"), signed_ = read_snapshot(r.dir + "/signed.png"),
           cleared = read_snapshot(r.dir + "/cleared.png");
  ASSERT_GT(start.width, 0);
  auto p = p2.pixel(r1);
  EXPECT_EQ(signed_.at(p.first, p.second), 90);
  EXPECT_EQ(cleared.at(p.first, p.second), 173);
  int x0 = static_cast<int>(1280 / 2.8) + 11;
  for (int colour : {173, 217}) {
    int before = start.count(colour, x0, 0, 1279, 1024 - 40);
    EXPECT_GT(before, 0);
    EXPECT_EQ(cleared.count(colour, x0, 0, 1279, 1024 - 40), before) << "colour " << colour;
    EXPECT_NE(signed_.count(colour, x0, 0, 1279, 1024 - 40), before) << "colour " << colour;
  }
}

// The read-out message at window pixel p for the given view of the Patterson (u,v) or Fourier (x,y) map.
static std::string readout(std::pair<int, int> p, float zoom, float xc, float yc, const char *axes = "u,v",
                           const char *head = "Fractional :") {
  Zoom = zoom;
  XFourier = xc;
  YFourier = yc;
  float fx, fy;
  screen_to_fractional(p.first, p.second, &fx, &fy);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s % 6.4f % 6.4f along %s", head, fx, fy, axes);
  return buf;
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
  // The expected view after each group of actions, with the same single-precision steps.
  float up9 = 0.5f, down9 = 0.5f, up2 = 0.5f;
  for (int i = 0; i < 9; ++i) up9 = static_cast<float>(up9 + 0.05);
  for (int i = 0; i < 9; ++i) down9 = static_cast<float>(down9 - 0.05);
  for (int i = 0; i < 2; ++i) up2 = static_cast<float>(up2 + 0.05);
  float z11 = static_cast<float>(1.0f + 0.1);
  float z49 = static_cast<float>(5.0f - 0.1);
  Lines expected = {PATTERSON, readout(probe, z11, 0.5f, 0.5f)};
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(readout(probe, z11, 0.5f, up9));
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(readout(probe, z11, down9, up9));
  expected.push_back(PATTERSON);
  expected.push_back(readout(probe, 1.0f, 0.5f, 0.5f));
  for (int i = 0; i < 9; ++i) expected.push_back(PATTERSON);
  expected.push_back(readout(probe, 0.2f, 0.5f, 0.5f));
  for (int i = 0; i < 50; ++i) expected.push_back(PATTERSON);
  expected.push_back(readout(probe, 5.0f, 0.5f, 0.5f));
  for (int i = 0; i < 3; ++i) expected.push_back(PATTERSON);
  expected.push_back(readout(probe, z49, up2, 0.5f));
  expect_lines(after_startup(r), expected);
}

TEST(InteractRun, EachPressActsOnceAndOnlySteppingTargetsRepeat) {
  Layout p2("p2_g64.in");
  int r1 = p2.find(2, 1);
  std::string origin = at({static_cast<int>(Xtrans), static_cast<int>(Ytrans)});
  // "hold DEV MS" keeps the device down for MS of script time: a stepping target acts at once, again after
  // 400 ms and then every 100 ms while held, so a 1500 ms hold acts at 0, 400, 500, ..., 1400: 12 times.
  // Every other press acts once however long it is held, and a second button pressed meanwhile acts once too.
  RunResult r = run_scripted("p2_g64.in", "move " + at(p2.pixel(r1)) + "\n" +
                                     "press LEFTMOUSE\nwait 5\npress RIGHTMOUSE\nwait 5\n"
                                     "release RIGHTMOUSE\nrelease LEFTMOUSE\n"
                                     "hold MIDDLEMOUSE 1500\n"
                                     "move " + origin + "\nhold LEFTMOUSE 1500\n"
                                     "move 110 5\nhold LEFTMOUSE 1500\n"   // ++ of ++MAP--: zoom 2.2
                                     "hold RIGHTARROWKEY 350\n"             // one pan step only
                                     "move 420 5\nhold LEFTMOUSE 1500\n"); // CLEAR: once
  Lines expected = {p2.click_message(r1, "(+)"), p2.click_message(r1, "(-)"), p2.click_message(r1, "(?)"),
                    PATTERSON};
  float f000 = 0;
  for (int i = 0; i < 12; ++i) {
    f000 = static_cast<float>(f000 + 0.1 * p2.max_amplitude());
    expected.push_back(f000_message(f000));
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
  std::string over_lattice = at({static_cast<int>(Xtrans) + 3, static_cast<int>(Ytrans) + 3});
  RunResult r = run_scripted("p2_g64.in", "snapshot start.png\n" +
                                     repeat("click WHEELUP " + over_lattice + "\n", 3) + "snapshot grown.png\n" +
                                     repeat("click WHEELDOWN " + over_lattice + "\n", 6) + "snapshot shrunk.png\n" +
                                     repeat("click WHEELUP " + at(probe) + "\n", 2) +
                                     "click WHEELDOWN " + at(probe) + "\n" + "click LEFTMOUSE " + at(probe) + "\n");
  // Three zoom steps and the read-out at zoom 1.1; the circles changed no map.
  float z = static_cast<float>(static_cast<float>(1.0f + 0.1) + 0.1);
  z = static_cast<float>(z - 0.1);
  expect_lines(after_startup(r), {PATTERSON, PATTERSON, PATTERSON, readout(probe, z, 0.5f, 0.5f)});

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
  int a = p2.find(0, 2), b = p2.find(2, 1);
  std::string origin = "click LEFTMOUSE " + at({static_cast<int>(Xtrans), static_cast<int>(Ytrans)}) + "\n";
  auto probe = p2.map_pixel(0.3, 0.2);
  std::string at_probe = at(probe) + "\n";
  RunResult r = run_scripted("p2_g64.in", p2.click("LEFTMOUSE", a) + p2.click("RIGHTMOUSE", b) + origin +
                                     "key F3KEY\n" + origin + "click MIDDLEMOUSE " + at_probe + CLEAR +
                                     "click MIDDLEMOUSE " + at_probe + "click RIGHTMOUSE " + at_probe +
                                     "click LEFTMOUSE " + at_probe + MAP_UP + "key F3KEY\n" +
                                     "snapshot restored.png\n" + origin + "key F3KEY\n");
  float f1 = static_cast<float>(0.1 * p2.max_amplitude());
  float f2 = static_cast<float>(f1 + 0.1 * p2.max_amplitude());
  std::string fourier = readout(probe, 1, 0.5f, 0.5f, "x,y"), patterson = readout(probe, 1, 0.5f, 0.5f);
  std::string located = readout(probe, 1, 0.5f, 0.5f, "u,v", "point located at");
  Lines expected = {p2.click_message(a, "(+)"), p2.click_message(b, "(-)"), f000_message(f1),
                    "Combination stored in F3 key.", f000_message(f2),
                    fourier,  // signs given: every button reads off x,y
                    PATTERSON,
                    "Sum Patterson superposition function on", located,
                    "Click CLEAR to go back to Patterson function",
                    "Minimum Patterson superposition function on", located,
                    "Click CLEAR to go back to Patterson function",
                    patterson, PATTERSON,  // zoom shows the Patterson map again
                    "Restoring combination from F3 key.",
                    f000_message(f2),  // F(000) came back with the signs
                    "Restoring combination from F3 key."};
  expect_lines(after_startup(r), expected);
  Snapshot restored = read_snapshot(r.dir + "/restored.png");
  ASSERT_GT(restored.width, 0);
  for (int j = 0; j < 2; ++j) {
    auto pa = p2.pixel(j * p2.unique() + a), pb = p2.pixel(j * p2.unique() + b);
    EXPECT_EQ(restored.at(pa.first, pa.second), 90);
    EXPECT_EQ(restored.at(pb.first, pb.second), 227);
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
    return std::vector<int>{s.count(173, x0, 0, 1279, 1024 - 40), s.count(217, x0, 0, 1279, 1024 - 40)};
  };
  EXPECT_EQ(contour_pixels("c39.png"), contour_pixels("c39b.png"));
  EXPECT_NE(contour_pixels("c38.png"), contour_pixels("c39.png"));
  EXPECT_EQ(contour_pixels("c2.png"), contour_pixels("c2b.png"));
  EXPECT_NE(contour_pixels("c3.png"), contour_pixels("c2.png"));
  // A coarser grid at DETAIL 4 plans and draws anew; here every DETAIL gives the smallest grid.
  EXPECT_EQ(count_lines(r.lines, "Grid for FFT will be 64 64 along h and k."), 4);
  EXPECT_EQ(contour_pixels("grid4.png"), contour_pixels("c2b.png"));
  Lines got = after_startup(r);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(Lines(got.end() - 2, got.end()), (Lines{"Writing out postscript and current phase set", "Done."}));
}

TEST(InteractRun, HelpPagesTurnWithSpace) {
  RunResult r = run_scripted("p2_g64.in", "key HKEY\nwait 3\nkey SPACEKEY\n");
  Lines got = after_startup(r);
  ASSERT_EQ(got.size(), 23u + 16u) << r.out;
  EXPECT_EQ(got[1], "* Press  <ESC>  to exit the program             *");
  EXPECT_EQ(got[22], "Press the <SPACE> key for the next help page ");
  EXPECT_EQ(got[23], "*************************************************");
  EXPECT_EQ(got[24], "* Use keys F1-F12 to store and restore phase    *");
  EXPECT_EQ(got[38], " ");
  // The SPACE that turned the page did not open the permutation choice.
  EXPECT_EQ(count_lines(r.lines, "* You have entered the permutation mode :       *"), 0);
}
