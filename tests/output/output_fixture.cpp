// Shared set-up of the output tests: a temporary working directory and a small, complete program state.
#include "output_fixture.h"
#include <algorithm>   // for std::max
#include <png.h>       // for png_image, png_image_begin_read_from_file, png_image_finish_read
#include <sys/wait.h>  // for WIFEXITED, WEXITSTATUS
#include <unistd.h>    // for chdir, getcwd
#include <cmath>       // for std::cos, M_PI
#include <cstdio>      // for popen, pclose, fgets
#include <filesystem>  // for std::filesystem::directory_iterator, exists
#include <cstdlib>     // for setenv
#include "core/geometry.h"     // for compute_geometry
#include "core/planegroups.h"  // for fill_group_table, expand_to_p1
#include "core/reader.h"       // for read_reflection_file
#include "core/state.h"      // for the program-wide variables
#include "fourier/grid.h"      // for index_maxima, plan_fft
#include "fourier/tensor.h"    // for free_f3tensor
#include "interact/map.h"      // for calc_plot_map
#include "interact/signs.h"    // for assign_sign
#include "support/fresh_state.h"  // for fresh_headless_state
#include "support/run.h"      // for make_temp_dir, read_file, split_lines

namespace fs = std::filesystem;

// Starts from a fresh headless state, remembers the working directory so TearDown can return to
// it, and moves into a new temporary directory so every page the test writes lands there.
void OutputTest::SetUp() {
  fresh_headless_state();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  home_ = cwd;
  dir_ = make_temp_dir("output");
  ASSERT_EQ(chdir(dir_.c_str()), 0);

  // A rectangular cell and lattice panel scales.
  a_real = 10.0f;
  b_real = 12.5f;
  gamma_real = static_cast<float>(90 * M_PI / 180);
  COSBH = 1.0f;
  SINBH = TANBH = 0.0f;
  scale_trans = 800.0f;
  scale_Fs = scale_Fs_original = 20.0f;
  const float axis_ends[8] = {-0.25f, 0.0f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, 0.25f};
  for (int i = 0; i < 8; ++i) axes[i] = axis_ends[i];

  // A 64 x 64 grid whose tile holds a smooth map with its peaks at the cell corners.
  grid_x = grid_y = 64;
  // The tile is twice the grid each way, so a 64 grid gives a 128 x 128 tile.
  const int rows = 2 * grid_y, cols = 2 * grid_x;
  tile_.assign(static_cast<size_t>(rows) * cols, 0.0f);
  rows_.assign(rows + 1, nullptr);
  // Each row pointer sits one element before its row so that Synth[1][i][j] is 1-based: i = 1, j =
  // 1 reaches tile_[0]. rows_[0] and plane_[0] stay null and are never indexed.
  for (int i = 1; i <= rows; ++i) rows_[i] = tile_.data() + static_cast<size_t>(i - 1) * cols - 1;
  plane_[1] = rows_.data();
  Synth = plane_;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) {
      // x and y run from 2/cols - 0.5 up to 1.5, so the values span -999 to 999, with the 999
      // peaks at x, y in {0, 1}, which is j and i in {32, 96} for 128 columns and rows.
      double x = 2.0 * j / cols - 0.5, y = 2.0 * i / rows - 0.5;
      Synth[1][i][j] = static_cast<float>(999 * 0.5 * (std::cos(2 * M_PI * x) + std::cos(2 * M_PI * y)));
    }
  const float levels[5] = {0.001f, 200.0f, 400.0f, 600.0f, 800.0f};
  nof_contours = 5;
  for (int i = 0; i < nof_contours; ++i) contours[i] = levels[i];
  synthXstart = 520.0f;
  synthYstart = 80.0f;
  Xscale = Yscale = 700.0f;
}

// Renders each tavelin.ps_* page, skipping the .png files that render writes beside them. Synth is
// cleared because it points into the fixture's own vectors.
void OutputTest::TearDown() {
  // Every page a test leaves behind must be valid PostScript.
  if (fs::exists(dir_))
    for (const auto &entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      // rfind from position 0 only tests the prefix.
      if (name.rfind("tavelin.ps_", 0) != 0 || name.find(".png") != std::string::npos) continue;
      Rendering r = render(entry.path().string());
      EXPECT_EQ(r.status, 0) << name << ": " << r.messages;
      EXPECT_EQ(r.messages, "") << name;
    }
  ASSERT_EQ(chdir(home_.c_str()), 0);
  Synth = nullptr;
}

// Puts the given reflections at 0..n-1, their (-h, -k) copies at n..2n-1, and a cleared record at
// 2n. A sign of -1 stores F negated, and any nonzero sign marks the reflection as phased. rel_F is
// relative to the largest F: F 50 against a largest 200 gives 0.25, and all-zero data gives 0.
void OutputTest::set_p2(const std::vector<TestReflection> &data) {
  const int n = static_cast<int>(data.size());
  float max_f = 0;
  for (const TestReflection &t : data) max_f = std::max(max_f, t.F);
  for (int i = 0; i < n; ++i) {
    const TestReflection &t = data[i];
    Reflection &r = refl[i];
    r.h = t.h;
    r.k = t.k;
    r.F = t.sign < 0 ? -t.F : t.F;
    r.sigF = t.sigF;
    r.phased = t.sign != 0 ? 1.0f : 0.0f;
    r.x_star = t.h * 0.02f;
    r.y_star = t.k * 0.02f;
    r.rel_F = max_f > 0 ? t.F / max_f : 0.0f;
    r.sym_sign = 1.0f;
    // The p2 copy (-h, -k) carries the same phase.
    Reflection &c = refl[n + i];
    c = r;
    // The cast to int drops any fraction of h before it is negated.
    c.h = -static_cast<float>(static_cast<int>(t.h));
    c.k = -static_cast<float>(static_cast<int>(t.k));
    c.x_star = -r.x_star;
    c.y_star = -r.y_star;
  }
  plane_group = 2;
  nof_refl_unique = n;
  nof_refl = 2 * n;
  refl[nof_refl] = Reflection{};
}

// Lays the reflections out ten to a row: i = 23 gives h 3, k 2. The first signed_count of them are
// marked phased.
void OutputTest::set_p1_signed(int n, int signed_count) {
  for (int i = 0; i < n; ++i) {
    Reflection &r = refl[i];
    r = Reflection{};
    r.h = static_cast<float>(i % 10);
    r.k = static_cast<float>(i / 10);
    r.F = 10.0f;
    r.phased = i < signed_count ? 1.0f : 0.0f;
    r.rel_F = 0.5f;
    r.sym_sign = 1.0f;
  }
  plane_group = 1;
  nof_refl_unique = nof_refl = n;
  refl[nof_refl] = Reflection{};
}

// Runs the program's start-up on the test data with HOME pointed at a test home, then builds the
// map from the planned grid.
void OutputTest::compute_real_map(const std::string &name, bool with_signs) {
  setenv("HOME", make_test_home().c_str(), 1);
  Synth = nullptr;  // the map arrays come from the planned grid
  fill_group_table();
  read_reflection_file(data_path(name + ".in").c_str(), false);
  expand_to_p1();
  index_maxima();
  plan_fft();
  compute_geometry();
  if (with_signs)
    for (const std::string &l : split_lines(read_file(data_path(name + ".signs")))) {
      int h, k, s;
      // Blank lines, lines starting with '#' and lines without three integers are skipped. Every
      // unique reflection whose h and k match gets the sign.
      if (l.empty() || l[0] == '#' || std::sscanf(l.c_str(), "%d %d %d", &h, &k, &s) != 3) continue;
      for (int i = 0; i < nof_refl_unique; ++i)
        if (static_cast<int>(refl[i].h) == h && static_cast<int>(refl[i].k) == k) assign_sign(i, s);
    }
  calc_plot_map();
}

// The bounds passed match those of the planned arrays: Fobs_1 is grid_y by grid_x + 2 and Synth is
// 2 grid_y by 2 grid_x. The pointers are nulled afterwards so that TearDown's reset touches
// nothing freed.
void OutputTest::free_real_map() {
  free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
  free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
  rfftwnd_destroy_plan(pinv);
  Fobs_1 = Synth = nullptr;
  pinv = nullptr;
}

std::vector<std::string> OutputTest::lines_of(const std::string &name) const {
  // A missing file is recorded as a failure, but reading still goes ahead.
  EXPECT_TRUE(fs::exists(dir_ + "/" + name)) << name;
  return split_lines(read_file(dir_ + "/" + name));
}

Rendering render(const std::string &path, int dpi) {
  Rendering r;
  r.png = path + ".png";
  // The paths are single-quoted for the shell, and stderr is merged into the captured messages.
  std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(dpi) +
                        " -sOutputFile='" + r.png + "' '" + path + "' 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) r.messages += buffer;
  int status = pclose(p);
  // The status stays -1 when popen fails or Ghostscript does not exit normally.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

RgbImage read_rgb_png(const std::string &path) {
  RgbImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // The format is set after the header is read, so libpng converts the image to 8-bit RGB. The
  // zero stride asks for packed rows, top row first.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return RgbImage{};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}
