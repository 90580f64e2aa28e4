// One thread or two draw the same: snapshots (shaded and with peaks too) and PostScript pages of every bundled
// example and benchmark set.
#include <gtest/gtest.h>  // for TEST_P, EXPECT_*
#include <filesystem>     // for exists
#include <ostream>        // for std::ostream
#include <string>         // for std::string
#include "display/gl/gl.h"  // for COLOUR_TEXT, COLOUR_LOW_CONTOUR
#include "support/run.h"  // for run_tavelin, read_snapshot, read_file, source_path

namespace {

// Presses on the 1280 x 1024 screen (window pixels, origin lower left): the PS and the zoom-in
// controls of the control bar, and a point of the map panel.
const char *const SCRIPT =
    "snapshot map.png\n"
    "click LEFTMOUSE 370 5\n"    // PS: page 1, the Patterson map
    "click MIDDLEMOUSE 900 500\n"  // the Sum superposition map about that point
    "snapshot superposition.png\n"
    "click LEFTMOUSE 110 5\nclick LEFTMOUSE 110 5\nclick LEFTMOUSE 110 5\n"  // zoom 1.3
    "key RIGHTARROWKEY\nkey UPARROWKEY\n"  // off centre
    "snapshot zoomed.png\n"
    "click LEFTMOUSE 370 5\n"   // PS: page 2, zoomed
    "key AKEY\nkey DKEY\n"      // peaks marked, the map shaded
    "snapshot pictures.png\n";

struct DataSet {
  const char *path;  // relative to the source tree; the benchmark sets lie beside it
};

void PrintTo(const DataSet &d, std::ostream *os) { *os << d.path; }

class ThreadsDrawAlike : public ::testing::TestWithParam<DataSet> {};

// Every pixel but the map's date and time, which may change between the runs.
void expect_same_picture(const std::string &a, const std::string &b, const std::string &name) {
  const Snapshot one = read_snapshot(a), two = read_snapshot(b);
  ASSERT_EQ(one.width, 1280) << name;
  ASSERT_EQ(two.width, 1280) << name;
  int differ = 0, contour = 0;
  for (int y = 0; y < one.height; y++) {
    for (int x = 0; x < one.width; x++) {
      const bool date = y >= 1024 - 36 && y < 1024 - 16 && x >= 1280 - 224 && x < 1280 - 224 + 9 * 25;
      if (!date) differ += one.at(x, y) != two.at(x, y);
      // Either contour colour: the Sum superposition of the 1500-atom set has little above its lowest level.
      contour += (one.at(x, y) == COLOUR_TEXT || one.at(x, y) == COLOUR_LOW_CONTOUR) && x > 470;
    }
  }
  EXPECT_EQ(differ, 0) << name;
  EXPECT_GT(contour, 1000) << name << ": the map is drawn";
}

}  // namespace

TEST_P(ThreadsDrawAlike, SnapshotsAndPagesAreTheSame) {
  const std::string input = source_path(GetParam().path);
  ASSERT_TRUE(std::filesystem::exists(input)) << input;
  RunResult runs[2];
  for (int t = 0; t < 2; t++) {
    RunOptions o;
    o.args = {input};
    o.script = SCRIPT;
    o.env = {{"TAVELIN_THREADS", t == 0 ? "1" : "2"}};
    o.check_leaks = true;
    runs[t] = run_tavelin(o);
    ASSERT_FALSE(runs[t].timed_out);
    EXPECT_EQ(runs[t].status, 1) << runs[t].out;
  }
  for (const char *shot : {"map.png", "superposition.png", "zoomed.png", "pictures.png"})
    expect_same_picture(runs[0].dir + "/" + shot, runs[1].dir + "/" + shot, shot);
  for (const char *page : {"tavelin.ps_1", "tavelin.ps_2"}) {
    const std::string one = read_file(runs[0].dir + "/" + page);
    EXPECT_GT(one.size(), 10000u) << page;
    EXPECT_TRUE(one == read_file(runs[1].dir + "/" + page)) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataSets, ThreadsDrawAlike,
    ::testing::Values(DataSet{"examples/p2.in"}, DataSet{"examples/pgg.in"}, DataSet{"examples/p6.in"},
                      DataSet{"tests/data/p2_g64.in"}, DataSet{"tests/data/p4g_g64.in"},
                      DataSet{"tests/data/p2_g256.in"}, DataSet{"tests/data/p6m_g256.in"},
                      DataSet{"tests/data/p2_g1024.in"}),
    [](const ::testing::TestParamInfo<DataSet> &info) {
      std::string name = info.param.path;
      name = name.substr(name.rfind('/') + 1);
      return name.substr(0, name.find('.'));
    });
