// Peaks, shading and the window's picture in the running program: the peaks of the true map are the
// atoms of the structure that made the data, a superposition map lists its own, the fill lies under
// the contours only, and W writes the window as it is.
#include <gtest/gtest.h>
#include <algorithm>                // for std::min, std::max
#include <cmath>                    // for std::fabs, std::round
#include <cstdio>                   // for sscanf
#include <filesystem>               // for std::filesystem::exists, directory_iterator
#include <fstream>                  // for std::ifstream
#include <map>                      // for std::map
#include <sstream>                  // for std::istringstream
#include <string>                   // for std::string
#include <vector>                   // for std::vector
#include "display/gl/gl.h"          // for COLOUR_PEAK, COLOUR_BACKGROUND, SHADES, COLOUR_SHADE_*
#include "support/run.h"            // for run_tavelin, make_temp_dir, read_snapshot, source_path, write_file
#include "test_interact_helpers.h"  // for Layout, true_signs, find_line

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

const char *const PS = "click LEFTMOUSE 370 5\n";
const char *const LIST_HEAD = "Peak         x       y  height";

struct Atom {
  double x, y, electrons;
};

// A real-space operation: (x, y) -> (r00 x + r01 y + tx, r10 x + r11 y + ty).
struct Op {
  int r00, r01, r10, r11;
  double tx, ty;
};

// General positions of the examples' plane groups, from International Tables, Vol. A.
const std::map<std::string, std::vector<Op>> GENERAL_POSITIONS = {
    {"p2", {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}}},
    {"pgg", {{1, 0, 0, 1, 0, 0}, {-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, 0.5, 0.5}, {1, 0, 0, -1, 0.5, 0.5}}},
    {"p6",
     {{1, 0, 0, 1, 0, 0}, {0, -1, 1, -1, 0, 0}, {-1, 1, -1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, 1, -1, 1, 0, 0},
      {1, -1, 1, 0, 0, 0}}},
};

// The structure an example was made from: its "# atom ELEMENT x y electrons" lines.
std::vector<Atom> atoms_of(const std::string &signs_path) {
  std::vector<Atom> atoms;
  std::ifstream in(signs_path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream words(text);
    std::string hash, word, element;
    Atom a;
    if (words >> hash >> word >> element >> a.x >> a.y >> a.electrons && hash == "#" && word == "atom") atoms.push_back(a);
  }
  return atoms;
}

// How far (the larger of the two fractional differences, whole cells aside) the point lies from the
// nearest copy of the atom.
double from_atom(double x, double y, const Atom &a, const std::vector<Op> &ops) {
  double best = 1;
  for (const Op &op : ops) {
    double dx = x - (op.r00 * a.x + op.r01 * a.y + op.tx), dy = y - (op.r10 * a.x + op.r11 * a.y + op.ty);
    dx -= std::round(dx);
    dy -= std::round(dy);
    best = std::min(best, std::max(std::fabs(dx), std::fabs(dy)));
  }
  return best;
}

struct ListedPeak {
  double x, y, height;
};

// The peaks listed in the message area after the first list head at or after line from.
std::vector<ListedPeak> listed_peaks(const Lines &lines, int from = 0) {
  std::vector<ListedPeak> peaks;
  const int head = find_line(lines, LIST_HEAD, from);
  if (head < 0) return peaks;
  for (int i = head + 1; i < static_cast<int>(lines.size()); ++i) {
    int n;
    ListedPeak p;
    if (std::sscanf(lines[i].c_str(), "%d %lf %lf %lf", &n, &p.x, &p.y, &p.height) != 4 || n != static_cast<int>(peaks.size()) + 1)
      break;
    peaks.push_back(p);
  }
  return peaks;
}

// The peaks of a peaks_N.out file (its # line aside).
std::vector<ListedPeak> peak_file(const std::string &path) {
  std::vector<ListedPeak> peaks;
  for (const std::string &l : split_lines(read_file(path))) {
    int n;
    ListedPeak p;
    if (l.empty() || l[0] == '#') continue;
    if (std::sscanf(l.c_str(), "%d %lf %lf %lf", &n, &p.x, &p.y, &p.height) == 4) peaks.push_back(p);
  }
  return peaks;
}

// A run on an example with every reflection given its true sign through a phase set written here
// (h, k, |F| and sigma as in the data file, phase 0 or 180).
RunResult run_true_map(const std::string &name, const std::string &script, const std::string &dir = "") {
  const std::string data = source_path("examples/" + name + ".in");
  const auto signs = true_signs(source_path("examples/" + name + ".signs"));
  std::string list;
  std::ifstream in(data);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream words(text);
    int h, k;
    std::string f, sigma;
    if (words >> h >> k >> f >> sigma) list += text + (signs.at({h, k}) > 0 ? " 0\n" : " 180\n");
  }
  RunOptions o;
  o.dir = dir.empty() ? make_temp_dir("pictures") : dir;
  write_file(o.dir + "/phased.out_9", list);
  o.args = {data, "phased.out_9"};
  o.script = script;
  RunResult r = run_tavelin(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  return r;
}

int count_colour(const Snapshot &s, int colour) { return s.count(colour, 0, 0, s.width - 1, s.height - 1); }

// The map's date and time, which can change between two snapshots of one run, and the message area,
// which has the keys' messages, on the 1280 x 1024 screen.
bool in_date_or_messages(int x, int y) {
  return (y >= 1024 - 36 && y < 1024 - 16 && x >= 1280 - 224 && x < 1280 - 224 + 9 * 25) ||
         (y >= 1024 - 415 && x < 1280 / 2.8 + 10);
}

}  // namespace

class TrueMapPeaks : public testing::TestWithParam<const char *> {};

// A: the first peaks listed are the atoms, one each (at one of its copies), the heaviest first and in
// order of their electrons; each is marked on the map where the list puts it; the peak list of the PS
// set lists the same peaks; A again takes the marks away.
TEST_P(TrueMapPeaks, AreTheAtomsHeaviestFirst) {
  const std::string name = GetParam();
  const std::vector<Atom> atoms = atoms_of(source_path("examples/" + name + ".signs"));
  const std::vector<Op> &ops = GENERAL_POSITIONS.at(name);
  ASSERT_GE(atoms.size(), 2u);
  RunResult r = run_true_map(name, "snapshot before.png\nkey AKEY\nsnapshot marked.png\n" + std::string(PS) +
                                       "key AKEY\nsnapshot unmarked.png\n");
  const std::vector<ListedPeak> peaks = listed_peaks(r.lines);
  ASSERT_EQ(peaks.size(), 10u) << r.out;
  EXPECT_DOUBLE_EQ(peaks[0].height, 1.0);
  std::vector<bool> taken(atoms.size(), false);
  double last_electrons = 1e9;
  for (size_t i = 0; i < atoms.size(); ++i) {
    int match = -1;
    for (size_t a = 0; a < atoms.size(); ++a)
      if (!taken[a] && from_atom(peaks[i].x, peaks[i].y, atoms[a], ops) < 0.01) match = static_cast<int>(a);
    ASSERT_GE(match, 0) << "peak " << i + 1 << " at " << peaks[i].x << " " << peaks[i].y << " is no atom";
    taken[match] = true;
    EXPECT_LE(atoms[match].electrons, last_electrons) << "peak " << i + 1;
    last_electrons = atoms[match].electrons;
    EXPECT_GE(peaks[i].x, 0);
    EXPECT_LT(peaks[i].x, 1);
  }
  // Below the atoms only ripples of the series' end.
  EXPECT_LT(peaks[atoms.size()].height, 0.3);

  const Layout layout(source_path("examples/" + name + ".in"));
  const Snapshot before = read_snapshot(r.dir + "/before.png"), marked = read_snapshot(r.dir + "/marked.png"),
                 unmarked = read_snapshot(r.dir + "/unmarked.png");
  EXPECT_EQ(count_colour(before, COLOUR_PEAK), 0);
  EXPECT_EQ(count_colour(unmarked, COLOUR_PEAK), 0);
  for (size_t i = 0; i < atoms.size(); ++i) {
    const auto p = layout.map_pixel(peaks[i].x, peaks[i].y);
    EXPECT_GT(marked.count(COLOUR_PEAK, p.first - 5, p.second - 5, p.first + 5, p.second + 5), 4) << "peak " << i + 1;
  }
  EXPECT_NE(find_line(r.lines, "Peak marks off."), -1);

  const std::vector<ListedPeak> written = peak_file(r.dir + "/peaks_1.out");
  ASSERT_GE(written.size(), peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(written[i].x, peaks[i].x, 0.6e-4) << i;
    EXPECT_NEAR(written[i].y, peaks[i].y, 0.6e-4) << i;
    EXPECT_NEAR(written[i].height, peaks[i].height, 0.6e-3) << i;
  }
  for (size_t i = 1; i < written.size(); ++i) EXPECT_LE(written[i].height, written[i - 1].height) << i;
}

INSTANTIATE_TEST_SUITE_P(Examples, TrueMapPeaks, testing::Values("p2", "pgg", "p6"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// The Patterson map of p2 has its highest peak at the origin. The Sum superposition at the vector
// between the heaviest atom and its inverse, 2 x, is P(u - x) + P(u + x), highest where the origin peak
// of one copy meets the peak 2 x of the other: at u = x or -x, the atom itself. Its list (A after the
// superposition) and the PS set's peak list say so; the Patterson list did not.
TEST(SuperpositionPeaks, SumAtAnAtomsInverseVectorPeaksAtTheAtom) {
  const std::vector<Atom> atoms = atoms_of(source_path("examples/p2.signs"));
  Atom heaviest = atoms[0];
  for (const Atom &a : atoms)
    if (a.electrons > heaviest.electrons) heaviest = a;
  const Layout layout(source_path("examples/p2.in"));
  const auto v = layout.map_pixel(2 * heaviest.x, 2 * heaviest.y);
  RunOptions o;
  o.args = {source_path("examples/p2.in")};
  o.script = "key AKEY\nkey AKEY\nclick MIDDLEMOUSE " + std::to_string(v.first) + " " + std::to_string(v.second) +
             "\nkey AKEY\n" + PS;
  RunResult r = run_tavelin(o);
  ASSERT_EQ(r.status, 1) << r.err;
  const std::vector<ListedPeak> patterson = listed_peaks(r.lines);
  ASSERT_FALSE(patterson.empty()) << r.out;
  EXPECT_LT(from_atom(patterson[0].x, patterson[0].y, {0, 0, 0}, GENERAL_POSITIONS.at("p2")), 1e-3);  // the origin

  const int sum = find_line(r.lines, "Sum Patterson superposition function on");
  ASSERT_GE(sum, 0) << r.out;
  const std::vector<ListedPeak> superposition = listed_peaks(r.lines, sum);
  ASSERT_FALSE(superposition.empty()) << r.out;
  // Within two grid steps (the vector is taken to whole steps, and halved).
  EXPECT_LT(from_atom(superposition[0].x, superposition[0].y, heaviest, GENERAL_POSITIONS.at("p2")), 2.0 / 64)
      << superposition[0].x << " " << superposition[0].y;
  const std::vector<ListedPeak> written = peak_file(r.dir + "/peaks_1.out");
  ASSERT_FALSE(written.empty());
  EXPECT_NEAR(written[0].x, superposition[0].x, 0.6e-4);
  EXPECT_NEAR(written[0].y, superposition[0].y, 0.6e-4);
}

// D: the fill lies under the contours: with it every pixel is the picture's own, or a shade where the
// picture had its background; the highest shade lies at the heaviest atom, and both hues show; D again
// gives the picture back.
TEST(Shading, FillsOnlyTheBackgroundUnderTheContours) {
  RunResult r = run_true_map("p2", "snapshot plain.png\nkey DKEY\nsnapshot shaded.png\nkey DKEY\nsnapshot again.png\n");
  const Snapshot plain = read_snapshot(r.dir + "/plain.png"), shaded = read_snapshot(r.dir + "/shaded.png"),
                 again = read_snapshot(r.dir + "/again.png");
  ASSERT_EQ(plain.width, 1280);
  ASSERT_EQ(shaded.width, 1280);
  ASSERT_EQ(again.width, 1280);
  auto shade = [](int c) {
    if (c > COLOUR_SHADE_NEGATIVE && c < COLOUR_SHADE_NEGATIVE + SHADES) return -(c - COLOUR_SHADE_NEGATIVE);
    if (c > COLOUR_SHADE_POSITIVE && c < COLOUR_SHADE_POSITIVE + SHADES) return c - COLOUR_SHADE_POSITIVE;
    return 0;
  };
  long below = 0, above = 0, wrong = 0, back = 0, unshaded = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1280; ++x) {
      if (in_date_or_messages(x, y)) continue;
      const int s = shade(shaded.at(x, y));
      below += s < 0;
      above += s > 0;
      wrong += s != 0 ? plain.at(x, y) != COLOUR_BACKGROUND : shaded.at(x, y) != plain.at(x, y);
      back += again.at(x, y) != plain.at(x, y);
      unshaded += shade(plain.at(x, y)) != 0;
    }
  EXPECT_EQ(unshaded, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(back, 0);
  EXPECT_GT(below, 20000);
  EXPECT_GT(above, 20000);
  EXPECT_NE(find_line(r.lines, "Shading on: teal below zero, orange above."), -1);
  EXPECT_NE(find_line(r.lines, "Shading off."), -1);

  // The oxygen atom is the map's maximum: the top shade lies within a few pixels of it.
  const std::vector<Atom> atoms = atoms_of(source_path("examples/p2.signs"));
  Atom heaviest = atoms[0];
  for (const Atom &a : atoms)
    if (a.electrons > heaviest.electrons) heaviest = a;
  const auto p = Layout(source_path("examples/p2.in")).map_pixel(heaviest.x, heaviest.y);
  int top = 0;
  for (int y = p.second - 3; y <= p.second + 3; ++y)
    for (int x = p.first - 3; x <= p.first + 3; ++x) top = std::max(top, shade(shaded.at(x, y)));
  EXPECT_EQ(top, SHADES - 1);
}

// W: window_N.png, N the first number free, is the framebuffer at the window's own size as it was
// when W was pressed; a file that cannot be written is named and nothing is left of it.
TEST(WindowPicture, IsTheFramebufferAtItsOwnSize) {
  const std::string dir = make_temp_dir("window");
  write_file(dir + "/window_2.png", "earlier\n");
  RunOptions o;
  o.dir = dir;
  o.screen = "1600x900";
  o.args = {data_path("p2_g64.in")};
  o.script = "snapshot before.png\nkey WKEY\nkey WKEY\n";
  RunResult r = run_tavelin(o);
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_NE(find_line(r.lines, "Wrote window_1.png."), -1) << r.out;
  EXPECT_NE(find_line(r.lines, "Wrote window_3.png."), -1) << r.out;
  EXPECT_EQ(read_file(dir + "/window_2.png"), "earlier\n");
  const Snapshot before = read_snapshot(dir + "/before.png"), window = read_snapshot(dir + "/window_1.png");
  ASSERT_EQ(window.width, 1600);
  ASSERT_EQ(window.height, 900);
  EXPECT_TRUE(window.index == before.index);
  EXPECT_EQ(read_snapshot(dir + "/window_3.png").width, 1600);

  o.dir = make_temp_dir("window-full");
  o.file_size_limit = 4096;
  o.script = "key WKEY\n";
  RunResult full = run_tavelin(o);
  EXPECT_NE(find_line(full.lines, "Can not write window_1.png: File too large."), -1) << full.out;
  std::vector<std::string> left;
  for (const auto &e : fs::directory_iterator(o.dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (Lines{"script.txt"}));
}
