// Map synthesis: coefficients, transform, scaled tile, panel geometry and contour levels.
#include "fourier/synthesis.h"
#include <cmath>              // for fmod, trunc, isfinite
#include <cstring>            // for memset, memcpy
#include <srfftw.h>           // for rfftwnd_one_complex_to_real, fftw_complex
#include "core/fail.h"        // for showline
#include "core/state.h"       // for refl, Fobs_1, Synth, grid_x, grid_y, pinv and the map globals

// The fixed Patterson contour set: 1.5^1 .. 1.5^17.
static const float patterson_levels[17] = {
    1.5f,      2.25f,     3.375f,    5.0625f,   7.59375f,  11.390625f, 17.0859375f, 25.629f,  38.4433f,
    57.665f,   86.49755f, 129.7463f, 194.6195f, 291.9292f, 437.8938f,   656.8408f,   985.2612f};

// Column of the transform output for each tile column, two per column for the superposition.
static int super_col1[2 * 1024 + 1], super_col2[2 * 1024 + 1];

void load(int mode) {
  const int row_len = grid_x + 2;
  float **rows = Fobs_1[1];
  std::memset(&rows[1][1], 0, sizeof(float) * static_cast<size_t>(grid_y) * row_len);

  for (int n = 0; n < nof_refl; ++n) {
    const Reflection &r = refl[n];
    if (r.h < 0) continue;  // the transform supplies the half-plane h < 0 by Hermitian symmetry
    const int h = static_cast<int>(r.h);
    const int k = static_cast<int>(r.k);
    const int row = k < 0 ? k + 1 + grid_y : k + 1;
    const int col = 2 * h + 1;
    if (mode == 1)
      rows[row][col] = r.F * r.F;
    else if (r.phased == 1.0f)
      rows[row][col] = r.F;
    rows[row][col + 1] = 0;
  }

  const float f000 = refl[nof_refl].F;
  if (mode == 1)
    rows[1][1] = f000 < 0 ? -(f000 * f000) : f000 * f000;
  else
    rows[1][1] = f000;
  rows[1][2] = 0;
}

void choose_and_load_map() {
  const MapKind kind = map_kind();
  if (kind == MAP_FOURIER) {
    load(0);
    return;
  }
  if (kind == MAP_PATTERSON) {
    if (PATT_STUPID == 1)
      showline("Patterson shown. Patterson contour set shown.");
    else if (TWO_PATT == 1)
      showline("Patterson shown. Contours every 2% of origin peak.");
    else
      showline("Patterson shown. Contours every 4% of origin peak.");
  }
  load(1);
}

void transform_map() {
  rfftwnd_one_complex_to_real(pinv, reinterpret_cast<fftw_complex *>(&Fobs_1[1][1][1]), nullptr);
}

// 999 / max_map. A map that is zero everywhere (or so near zero that the factor overflows) has no
// scale: the factor is then 0, the tile stays 0 everywhere, no contour level is crossed, and the
// panel shows the frame alone instead of NaN.
static float scale_for_maximum(float maximum) {
  const float s = static_cast<float>(999.0 / static_cast<double>(maximum));
  return std::isfinite(s) ? s : 0.0f;
}

// Ordinary map: scale Fobs_1 in place and copy it row by row into the two by two cell tile,
// each map row while it is still in cache.
static void scale_and_tile_map() {
  float **rows = Fobs_1[1];
  max_map = -10000;
  for (int r = 1; r <= grid_y; ++r) {
    const float *v = &rows[r][1];
    for (int c = 0; c < grid_x; ++c)
      if (v[c] > max_map) max_map = v[c];
  }
  scale_map = scale_for_maximum(max_map);
  min_map = 100000;

  // Tile row i holds map row (i - grid_y/2) mod grid_y, so map row r0 (0-based) fills tile row
  // r0 + grid_y/2 and the row one cell away. Tile column j holds map column (j - grid_x/2) mod
  // grid_x: the map columns grid_x/2+1 .. grid_x-1, then the whole row, then 0 .. grid_x/2.
  const int half_x = grid_x / 2, half_y = grid_y / 2;
  const size_t head = static_cast<size_t>(half_x - 1), tail = static_cast<size_t>(half_x + 1);
  const size_t tile_row = sizeof(float) * 2 * static_cast<size_t>(grid_x);
  for (int r0 = 0; r0 < grid_y; ++r0) {
    float *v = &rows[r0 + 1][1];
    for (int c = 0; c < grid_x; ++c) {
      v[c] *= scale_map;
      if (v[c] < min_map) min_map = v[c];
    }
    const int i = r0 + half_y;
    float *dst = &Synth[1][i][1];
    std::memcpy(dst, v + half_x + 1, head * sizeof(float));
    std::memcpy(dst + head, v, static_cast<size_t>(grid_x) * sizeof(float));
    std::memcpy(dst + head + grid_x, v, tail * sizeof(float));
    std::memcpy(&Synth[1][i > grid_y ? i - grid_y : i + grid_y][1], dst, tile_row);
  }
}

// Wraps an offset from the cell origin, truncated toward zero, into a 1-based grid index.
static int wrap_index(float offset, int grid) {
  return (static_cast<int>(std::trunc(offset)) + 10 * grid) % grid + 1;
}

// Sum or Minimum superposition: two copies of the unscaled Patterson function, shifted apart by
// the picked vector and centred on the cell origin of the tile.
static void superpose_and_tile() {
  // The vector becomes grid steps within one cell; one that is not a number counts as the origin, so
  // no row or column is ever taken from it.
  SUPERPOS_X = std::isfinite(SUPERPOS_X) ? SUPERPOS_X : 0.0f;
  SUPERPOS_Y = std::isfinite(SUPERPOS_Y) ? SUPERPOS_Y : 0.0f;
  SUPERPOS_X = static_cast<float>(std::fmod(static_cast<double>(SUPERPOS_X) + 10, 1) * grid_x);
  SUPERPOS_Y = static_cast<float>(std::fmod(static_cast<double>(SUPERPOS_Y) + 10, 1) * grid_y);
  const float sx = SUPERPOS_X, sy = SUPERPOS_Y;
  const int half_x = grid_x / 2, half_y = grid_y / 2;

  for (int j = 1; j <= 2 * grid_x; ++j) {
    const int u = j - half_x;
    super_col1[j] = wrap_index(u - sx / 2, grid_x);
    super_col2[j] = wrap_index(u + sx / 2, grid_x);
  }
  float **P = Fobs_1[1];
  const bool sum = map_kind() == MAP_SUM;
  for (int i = 1; i <= 2 * grid_y; ++i) {
    const int v = i - half_y;
    const float *p1 = P[wrap_index(v - sy / 2, grid_y)];
    const float *p2 = P[wrap_index(v + sy / 2, grid_y)];
    float *dst = Synth[1][i];
    for (int j = 1; j <= 2 * grid_x; ++j) {
      const float a = p1[super_col1[j]], b = p2[super_col2[j]];
      dst[j] = sum ? a + b : (a < b ? a : b);
    }
  }

  max_map = -10000;
  for (int i = 1; i <= 2 * grid_y; ++i) {
    const float *v = &Synth[1][i][1];
    for (int j = 0; j < 2 * grid_x; ++j)
      if (v[j] > max_map) max_map = v[j];
  }
  scale_map = scale_for_maximum(max_map);
  min_map = 100000;
  for (int i = 1; i <= 2 * grid_y; ++i) {
    float *v = &Synth[1][i][1];
    for (int j = 0; j < 2 * grid_x; ++j) {
      v[j] *= scale_map;
      if (v[j] < min_map) min_map = v[j];
    }
  }
}

void scale_and_tile() {
  const MapKind kind = map_kind();
  if (kind == MAP_SUM || kind == MAP_MINIMUM)
    superpose_and_tile();
  else
    scale_and_tile_map();
}

void set_panel_geometry() {
  synthWidth = WIDTH - transWidth - 10;
  synthHeight = header_bottom;  // the header band above keeps its rows
  synthXstart = transWidth + 10;
  synthYstart = 0;
  Xorth = a_real * COSBH;
  Yorth = a_real * SINBH + b_real;
  const float sw = synthWidth / Xorth, sh = synthHeight / Yorth;
  const float s = sw < sh ? sw : sh;  // the cell keeps its shape and fills the panel one way
  Xscale = s * Xorth;
  Yscale = s * Yorth;
  synthXstart += (synthWidth - Xscale) / 2;
  synthYstart = (synthHeight - Yscale) / 2;
}

// Level steps of the superposition functions, scaled to their own maximum. The Sum function's peaks
// beside the two images of the origin rise to about half its maximum: one level every 10% gives them
// the few rings the Patterson's 4% gives its peaks. The Minimum function's peaks (wherever both copies
// place an atom) nearly all rise to its maximum: one level every 20%; at 4% each would be a solid blob
// of 25 rings, and at 10% one still at 800 x 600.
constexpr float SUM_STEP = 99.9f, MINIMUM_STEP = 199.8f;

// Appends first, first + step, ... while below limit, within the table.
static void append_levels(float first, float step, float limit) {
  for (float level = first; level < limit && nof_contours < MAX_CONTOURS; level += step)
    contours[nof_contours++] = level;
}

void set_contour_levels() {
  nof_contours = 0;
  const MapKind kind = map_kind();
  if (kind == MAP_FOURIER)
    append_levels(0.001f, 999.0f / (Default_nof_contours + 1), 999);
  else if (kind == MAP_SUM)
    append_levels(0.001f, SUM_STEP, 999);
  else if (kind == MAP_MINIMUM)
    append_levels(0.001f, MINIMUM_STEP, 999);
  else if (PATT_STUPID == 1)
    for (float level : patterson_levels) contours[nof_contours++] = level;
  else if (TWO_PATT == 1)
    append_levels(0.001f, 20, 400);
  else
    append_levels(0.001f, 40, 999);
}
