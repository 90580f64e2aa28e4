// The FFT grid, the map arrays and the transform plan with FFTW's wisdom file.
#include "fourier/grid.h"
#include <cmath>                  // for fabs, trunc
#include <cstdio>                 // for printf, snprintf, fopen, fclose, fflush
#include <cstdlib>                // for getenv
#include <string>                 // for std::string
#include <srfftw.h>               // for rfftw3d_create_plan, rfftwnd_destroy_plan, wisdom import/export
#include "core/state.h"           // for refl, nof_refl, max_h, max_k, DETAIL, grid_x, grid_y, pinv, Fobs_1, Synth
#include "core/fail.h"            // for showline, fail
#include "fourier/tensor.h"       // for f3tensor, free_f3tensor

void index_maxima() {
  max_h = max_k = max_h_axis = max_k_axis = 0;
  for (int n = 0; n < nof_refl; ++n) {
    const float ah = static_cast<float>(std::trunc(std::fabs(static_cast<double>(refl[n].h))));
    const float ak = static_cast<float>(std::trunc(std::fabs(static_cast<double>(refl[n].k))));
    if (ah > max_h) max_h = ah;
    if (ak > max_k) max_k = ak;
    if (ak == 0 && ah > max_h_axis) max_h_axis = ah;
    if (ah == 0 && ak > max_k_axis) max_k_axis = ak;
  }
  if (max_h_axis == 0) max_h_axis = max_h;
  if (max_k_axis == 0) max_k_axis = max_k;
}

int get_grid(double x) {
  const float xf = static_cast<float>(x);
  if (xf < 0) fail("Negative number for grid size determination? Panic.\n\n");
  if (xf < 1) return 1;
  if (xf > 1024) fail("\n\n\nGrid size greater than 1024 ??? Abort.\n\n");
  for (int n : good_numbers)
    if (static_cast<float>(n) >= xf) return n;
  return good_numbers[NOF_GOOD_NUMBERS - 1];
}

// Loads the wisdom kept at path into the library, saying on standard output what went wrong.
static void read_wisdom(const std::string &path) {
  FILE *in = std::fopen(path.c_str(), "r");
  if (!in) {
    std::printf("FFTW's wisdom file not present. It will be created.\n");
    return;
  }
  if (fftw_import_wisdom_from_file(in) == FFTW_FAILURE)
    std::printf("FFTW failed to read the wisdom file (%s). Continue without wisdom.%s\n", path.c_str(), "");
  std::fclose(in);
}

// Writes everything the library has learnt to path, if it can be opened.
static void save_wisdom(const std::string &path) {
  std::printf("Saving FFTW's wisdom file ...");
  FILE *out = std::fopen(path.c_str(), "w");
  if (!out) {
    std::printf("Can not open FFTW's wisdom file (??]. Continue ...\n");
  } else {
    fftw_export_wisdom_to_file(out);
    std::fclose(out);
  }
  std::printf("\t\tdone.\n");
  std::fflush(stdout);
}

void plan_fft() {
  grid_x = get_grid(static_cast<double>(max_h * DETAIL));
  grid_y = get_grid(static_cast<double>(max_k * DETAIL));
  if (grid_x < 64) grid_x = 64;
  if (grid_y < 64) grid_y = 64;

  Fobs_1 = f3tensor(1, 1, 1, grid_y, 1, grid_x + 2);
  Synth = f3tensor(1, 1, 1, 2 * grid_y, 1, 2 * grid_x);

  std::snprintf(line, sizeof line, "Grid for FFT will be %d %d along h and k.", grid_x, grid_y);
  showline(line);
  showline("FFTW is learning how to do FFTs ...");

  std::string wisdom_path;
  if (const char *home = std::getenv("HOME")) {
    wisdom_path = std::string(home) + "/.FFTW_wisdom";
  } else {
    std::printf("HOME symbol missing : Will write FFTW's wisdom file in the current directory.\n");
    wisdom_path = ".FFTW_wisdom";
  }

  read_wisdom(wisdom_path);

  std::printf("FFTW is learning how to do FFTs ...");
  std::fflush(stdout);
  // The old plan belongs to the old grid; releasing it keeps a long session of grid changes flat.
  if (pinv) rfftwnd_destroy_plan(pinv);
  pinv = rfftw3d_create_plan(1, grid_y, grid_x, FFTW_COMPLEX_TO_REAL,
                             FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM);
  std::printf("\tdone.\n");

  save_wisdom(wisdom_path);
}

void change_grid(int step) {
  free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
  free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
  Fobs_1 = Synth = nullptr;
  DETAIL = static_cast<float>(static_cast<double>(DETAIL) + step);
  if (DETAIL < 4.0f) DETAIL = 4.0f;
  plan_fft();
}
