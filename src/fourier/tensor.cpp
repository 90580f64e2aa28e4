// Three-dimensional float arrays with 1-based index ranges over one contiguous element block.
#include "fourier/tensor.h"
#include <cstddef>  // for size_t
#include <cstdlib>  // for malloc, free
#include "core/fail.h"  // for fail

// One spare slot at the front of each allocation keeps the 1-based views inside their blocks.
constexpr size_t NR_END = 1;

float ***f3tensor(int nrl, int nrh, int ncl, int nch, int ndl, int ndh) {
  const size_t nrow = static_cast<size_t>(nrh - nrl + 1);
  const size_t ncol = static_cast<size_t>(nch - ncl + 1);
  const size_t ndep = static_cast<size_t>(ndh - ndl + 1);

  float ***t = static_cast<float ***>(std::malloc((nrow + NR_END) * sizeof(float **)));
  if (!t) nrerror("Memory allocation failure 1 in f3tensor()");
  t += NR_END;
  t -= nrl;

  t[nrl] = static_cast<float **>(std::malloc((nrow * ncol + NR_END) * sizeof(float *)));
  if (!t[nrl]) nrerror("Memory allocation failure 2 in f3tensor()");
  t[nrl] += NR_END;
  t[nrl] -= ncl;

  t[nrl][ncl] = static_cast<float *>(std::malloc((nrow * ncol * ndep + NR_END) * sizeof(float)));
  if (!t[nrl][ncl]) nrerror("Memory allocation failure 3 in f3tensor()");
  t[nrl][ncl] += NR_END;
  t[nrl][ncl] -= ndl;

  // Every row pointer points into the one float block, rows of ndep floats back to back.
  for (int j = ncl + 1; j <= nch; ++j) t[nrl][j] = t[nrl][j - 1] + ndep;
  for (int i = nrl + 1; i <= nrh; ++i) {
    t[i] = t[i - 1] + ncol;
    t[i][ncl] = t[i - 1][ncl] + ncol * ndep;
    for (int j = ncl + 1; j <= nch; ++j) t[i][j] = t[i][j - 1] + ndep;
  }
  return t;
}

void free_f3tensor(float ***t, int nrl, int, int ncl, int, int ndl, int) {
  std::free(t[nrl][ncl] + ndl - NR_END);
  std::free(t[nrl] + ncl - NR_END);
  std::free(t + nrl - NR_END);
}

void nrerror(const char *error_text) { fail(error_text); }
