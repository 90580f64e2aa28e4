// Three-dimensional float arrays with 1-based index ranges over one contiguous element block.
#pragma once

float ***f3tensor(int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
void free_f3tensor(float ***t, int nrl, int nrh, int ncl, int nch, int ndl, int ndh);
[[noreturn]] void nrerror(const char *error_text);
