// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#include "core/geometry.h"
#include <algorithm>           // for std::min
#include <cmath>               // for cos, sin, tan, sqrt, fabs
#include "core/state.h"        // for refl, a_real, b_real, gamma_degrees, gamma_real and the geometry globals
#include "core/fail.h"         // for fatal

void compute_geometry() {
  const float a_star = static_cast<float>(1.0 / a_real);
  const float b_star = static_cast<float>(1.0 / b_real);

  const double tilt = (gamma_degrees - 90.0) * pi / 180.0;
  COSBH = static_cast<float>(std::cos(tilt));
  SINBH = static_cast<float>(std::sin(tilt));
  TANBH = static_cast<float>(std::tan(tilt));
  gamma_real = static_cast<float>(gamma_degrees * pi / 180.0);

  // Direction of the k axis, from the stored angle in radians.
  const float t = static_cast<float>(pi - gamma_real);
  const double phi = 1.5707963267948966 - t;
  const float S = static_cast<float>(std::sin(phi));
  const float C = static_cast<float>(std::cos(phi));

  float longest = 0.0f;
  for (int i = 0; i < nof_refl; ++i) {
    Reflection &r = refl[i];
    const float x = (r.k * S) * b_star + r.h * a_star;
    const float y = (r.k * C) * b_star;
    r.x_star = x;
    r.y_star = y;
    const float sum = x * x + y * y;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (length > longest) longest = length;
  }
  if (longest == 0.0f) fatal("Longest reciprocal lattice vector is zero.");

  const float H = max_h_axis;
  const float K = max_k_axis;
  axes[0] = -H * a_star;
  axes[1] = 0.0f;
  axes[2] = H * a_star;
  axes[3] = 0.0f;
  axes[4] = (-S * K) * b_star;
  axes[5] = (-C * K) * b_star;
  axes[6] = (S * K) * b_star;
  axes[7] = (C * K) * b_star;

  for (int i = 0; i < nof_refl; ++i) refl[i].rel_F = refl[i].F / max_Fo;

  // Circles are at most half the shortest of the a*, b* and (1, 1) spacings.
  const float u = S * b_star + a_star;
  const float v = C * b_star;
  const float d11 = static_cast<float>(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v));
  if (d11 <= a_star && d11 <= b_star)
    lattice_spacing = d11;
  else if (a_star <= b_star)
    lattice_spacing = a_star;
  else
    lattice_spacing = b_star;
  scale_Fs = scale_Fs_original = 0;
  fit_lattice();
}

// Largest scale at which extent (1/Angstrom) plus pad (pixels) stays within room (pixels).
static double within(double room, double extent, double pad) {
  return extent > 0 ? (room - pad) / extent : 1e30;
}

void fit_lattice() {
  float longest = 0.0f;
  for (int i = 0; i < nof_refl; ++i) {
    const float sum = refl[i].x_star * refl[i].x_star + refl[i].y_star * refl[i].y_star;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (length > longest) longest = length;
  }
  if (longest == 0.0f) return;  // compute_geometry has refused such a table
  const float max_radius = 30.0f * text_scale;
  if (WIDTH == REFERENCE_WIDTH && HEIGHT == REFERENCE_HEIGHT) {
    scale_trans = static_cast<float>(transWidth / (2.0 * longest));
  } else {
    // Every disc (radius at most rel_F x spacing / 2 in lattice units) and label inside the panel box
    // around the origin, one pixel to spare.
    const double half_w = Xtrans < transWidth - Xtrans ? Xtrans : transWidth - Xtrans;
    const double half_h = Ytrans - lattice_bottom < lattice_top - Ytrans ? Ytrans - lattice_bottom : lattice_top - Ytrans;
    double k = 1e30;
    for (int i = 0; i < nof_refl; ++i) {
      const double r = std::fabs(refl[i].rel_F) * lattice_spacing * 0.5;
      k = std::min(k, within(half_w, std::fabs(refl[i].x_star) + r, 1));
      k = std::min(k, within(half_h, std::fabs(refl[i].y_star) + r, 1));
    }
    // "h" starts 2 pixels right of the h axis's end, "k" 2 pixels above the k axis's end; a text cell is
    // 9 x 15 pixels (times the text scale) reaching 3 below its base line.
    const int s = text_scale;
    k = std::min(k, within(half_w, std::fabs(axes[2]), 2 + 9 * s + 1));
    k = std::min(k, within(half_h, std::fabs(axes[3]), 12 * s + 1));
    k = std::min(k, within(half_w, std::fabs(axes[6]), 9 * s + 1));
    k = std::min(k, within(half_h, std::fabs(axes[7]), 2 + 12 * s + 1));
    k = std::min(k, within(half_w, std::fabs(axes[0]), 1));
    k = std::min(k, within(half_w, std::fabs(axes[4]), 1));
    k = std::min(k, within(half_h, std::fabs(axes[5]), 1));
    if (!(k > 0) || k > 1e29) k = 1;  // a panel too small for anything: drawn at one pixel per unit
    scale_trans = static_cast<float>(k);
  }
  const float original = std::min(max_radius, static_cast<float>(scale_trans * static_cast<double>(lattice_spacing) * 0.5));
  scale_Fs = scale_Fs_original > 0 ? scale_Fs * (original / scale_Fs_original) : original;
  scale_Fs_original = original;
}

void lattice_to_screen(float u, float v, float *sx, float *sy) {
  *sx = u * scale_trans + Xtrans;
  *sy = v * scale_trans + Ytrans;
}
