// Reciprocal-lattice geometry: cell-angle terms, reflection positions, axes and panel scales.
#include "core/geometry.h"
#include <cmath>               // for cos, sin, tan, sqrt
#include "core/state.h"        // for refl, a_real, b_real, gamma_real and the geometry globals
#include "core/fail.h"         // for fatal

void compute_geometry() {
  const float a_star = static_cast<float>(1.0 / a_real);
  const float b_star = static_cast<float>(1.0 / b_real);

  const double gamma_degrees = gamma_real;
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

  scale_trans = static_cast<float>(transWidth / (2.0 * longest));

  // Circles are at most half the shortest of the a*, b* and (1, 1) spacings.
  const float u = S * b_star + a_star;
  const float v = C * b_star;
  const float d11 = static_cast<float>(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v));
  float d;
  if (d11 <= a_star && d11 <= b_star)
    d = d11;
  else if (a_star <= b_star)
    d = a_star;
  else
    d = b_star;
  scale_Fs = static_cast<float>(scale_trans * static_cast<double>(d) * 0.5);
  if (scale_Fs > 30.0f) scale_Fs = 30.0f;
  scale_Fs_original = scale_Fs;
}

void lattice_to_screen(float u, float v, float *sx, float *sy) {
  *sx = u * scale_trans + Xtrans;
  *sy = v * scale_trans + Ytrans;
}
