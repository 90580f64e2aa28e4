// Each bundled example starts to its first map: the grid and planning messages, the lattice and a contoured Patterson map;
// the bundled exercises are those tavelin-exercise makes.
#include <gtest/gtest.h>  // for TEST_P, EXPECT_*
#include <algorithm>      // for std::find
#include <ostream>        // for std::ostream
#include <string>         // for std::string
#include <vector>         // for std::vector
#include "display/gl/gl.h"  // for COLOUR_TEXT, COLOUR_AXES, COLOUR_LOW_CONTOUR
#include "support/run.h"  // for run_tavelin, read_snapshot, source_path, make_temp_dir, read_file, write_file

namespace {

struct Example {
  const char *file;
  const char *group_line;  // the statistics line that names the plane group and cell
};

void PrintTo(const Example &e, std::ostream *os) { *os << e.file; }

class BundledExample : public ::testing::TestWithParam<Example> {};

bool has_line(const RunResult &r, const std::string &l) {
  return std::find(r.lines.begin(), r.lines.end(), l) != r.lines.end();
}

}  // namespace

TEST_P(BundledExample, StartsToAContouredPattersonMap) {
  RunOptions o;
  o.args = {source_path(std::string("examples/") + GetParam().file)};
  o.script = "snapshot first.png\n";
  o.check_leaks = true;
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  for (const char *l : {GetParam().group_line, "Grid for FFT will be 64 64 along h and k.",
                        "FFTW is learning how to do FFTs ...\tdone.", "Saving FFTW's wisdom file ...\t\tdone.",
                        "Patterson shown. Contours every 4% of origin peak."})
    EXPECT_TRUE(has_line(r, l)) << "missing \"" << l << "\" in:\n" << r.out;

  const Snapshot s = read_snapshot(r.dir + "/first.png");
  ASSERT_EQ(s.width, 1280);
  const int map_left = 1280 * 5 / 14 + 10;
  EXPECT_GT(s.count(COLOUR_TEXT, 0, 25, map_left - 20, 1024 - 430), 200);  // reflection circles
  EXPECT_GT(s.count(COLOUR_AXES, 0, 25, map_left - 20, 1024 - 430), 100);   // reciprocal axes
  EXPECT_GT(s.count(COLOUR_TEXT, map_left, 0, 1279, 1000), 2000);          // contour lines
  EXPECT_GT(s.count(COLOUR_LOW_CONTOUR, map_left, 0, 1279, 1000), 100);           // the lowest level
  EXPECT_GT(s.count(COLOUR_AXES, map_left, 0, 1279, 1000), 500);            // the cell frame
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledExample,
                         ::testing::Values(Example{"p2.in", "Plane group  2, a=  7.60, b=  9.10, gamma= 108.00"},
                                           Example{"pgg.in", "Plane group  8, a=  9.00, b= 10.50, gamma= 90.00"},
                                           Example{"p6.in", "Plane group 16, a=  8.00, b=  8.00, gamma= 120.00"},
                                           Example{"forsterite_hk0.in", "Plane group  8, a=  4.76, b= 10.21, gamma= 90.00"},
                                           Example{"urea_hk0.in", "Plane group 12, a=  5.57, b=  5.57, gamma= 90.00"}),
                         [](const ::testing::TestParamInfo<Example> &info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The bundled exercises are what tavelin-exercise makes of the bundled structures now, with the
// commands that examples/README.md gives.
TEST(BundledExercise, IsWhatTheProgramMakesOfItsStructure) {
  const struct {
    const char *structure;
    std::vector<std::string> args;
    const char *name;
  } exercises[] = {{"forsterite.cif", {"forsterite.cif", "hk0"}, "forsterite_hk0"},
                   {"urea.cif", {"urea.cif", "hk0", "0.8"}, "urea_hk0"}};
  for (const auto &e : exercises) {
    RunOptions o;
    o.program = TAVELIN_EXERCISE;
    o.args = e.args;
    o.no_script = true;
    o.dir = make_temp_dir("exercise");
    write_file(o.dir + "/" + e.structure, read_file(source_path(std::string("examples/") + e.structure)));
    const RunResult r = run_tavelin(o);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *ending : {".in", ".signs"}) {
      const std::string file = std::string(e.name) + ending;
      EXPECT_EQ(read_file(r.dir + "/" + file), read_file(source_path("examples/" + file))) << file;
    }
  }
}
