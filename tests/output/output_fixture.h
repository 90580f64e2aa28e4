// Shared set-up of the output tests: a temporary working directory and a small, complete program state.
#pragma once
#include <gtest/gtest.h>
#include <string>  // for std::string
#include <vector>  // for std::vector

// A p2 reflection as the test gives it: sign 0 for none, +1 or -1.
struct TestReflection {
  float h, k, F, sigF;
  int sign;
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fills refl with the reflections as read, their p2 copies (-h, -k) and the F(000) record.
  void set_p2(const std::vector<TestReflection> &data);
  // Fills refl with n reflections of p1 (no copies), the first `signed_count` of them signed +.
  void set_p1_signed(int n, int signed_count);

  std::vector<std::string> lines_of(const std::string &name) const;

  // The program's own start-up and map on tests/data/NAME.in: its Patterson map, or with with_signs
  // the Fourier map of the true signs of NAME.signs; free_real_map gives the planned arrays back.
  void compute_real_map(const std::string &name, bool with_signs);
  void free_real_map();

  std::string dir_;   // the working directory of the test
  std::string home_;  // the working directory before the test
  std::vector<float> tile_;        // Synth's elements
  std::vector<float *> rows_;      // Synth[1], 1-based
  float **plane_[2] = {nullptr, nullptr};  // Synth, 1-based
};

// Renders a PostScript or PDF file with Ghostscript into a PNG at the given resolution (dots per
// inch); returns Ghostscript's output and exit status.
struct Rendering {
  int status = -1;
  std::string messages;
  std::string png;
};
Rendering render(const std::string &path, int dpi = 50);

// A PNG read as 8-bit red, green, blue, top row first; width 0 when it cannot be read.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
RgbImage read_rgb_png(const std::string &path);
