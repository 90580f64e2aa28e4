// Normalised structure factors |E|, Sigma-2 triplets, and the figures of merit of a Fourier map.
#pragma once
#include "core/state.h"  // for MapFigures

// Reflections with |E| at least this large take part in Sigma-2 triplets.
constexpr float STRONG_E = 1.0f;
// Atoms in the cell assumed for Cochran's probability when TAVELIN_ATOMS is not set.
constexpr int DEFAULT_ATOMS = 20;

// Number of operators of the plane group's point group (the identity included) that leave (h, k)
// where it is: 1 for a general reflection, 2 on a mirror line, and so on.
int epsilon_factor(int plane_group_no, int h, int k);

// 1/d^2 of (h, k) in 1/Angstrom^2, from the cell (gamma_real in radians).
double inverse_d_squared(int h, int k);

// Sign (+1, -1) of record r relative to the reflection as read that it is a copy of.
int copy_factor(int r);

// One point of a reflection's symmetry set over the whole plane: a copy or a Friedel mate, with its
// sign relative to the reflection as read.
struct OrbitPoint {
  int h, k, f;
};
// Room for the distinct points of one reflection: every operator and the identity, each with its mate.
constexpr int MAX_ORBIT = 24;
// The distinct points of reflection u (as read) into out; returns their number.
int orbit_points(int u, OrbitPoint *out);

// Shells of the Wilson fit: equal numbers of reflections, about WILSON_SHELL_SIZE each, at least
// WILSON_MIN_SHELLS and at most WILSON_MAX_SHELLS of them (fewer only with fewer reflections).
constexpr int WILSON_MIN_SHELLS = 3;
constexpr int WILSON_MAX_SHELLS = 8;
constexpr int WILSON_SHELL_SIZE = 20;

// The Wilson line ln <I> = a + b s^2; valid is false when no shell has a positive mean intensity.
struct WilsonLine {
  double a, b;
  bool valid;
};
// Fits the Wilson line to n reflections: s2 = 1/d^2, intensity = |F|^2 / eps, copies = how often each
// occurs over the plane (its weight in the shell means). The reflections, sorted by s2, fall into
// shells of equal count; the line is the least-squares fit of ln <I> against <s2> over the shells.
WilsonLine fit_wilson_line(const double *s2, const double *intensity, const double *copies, int n);

// |E| for every record: sqrt(I / exp(a + b s^2)) on the Wilson line, scaled so that |E|^2 averages
// 1 over the plane; then the strong points and the Sigma-2 triplets. Runs once at start-up, after
// the expansion and the geometry.
void normalise_amplitudes();

// Weighted fraction of the triplets among signed reflections whose signs agree; -1 when no triplet
// has all three signed. count (may be null) receives the number of such triplets; extension (may be
// null) the sum over the strong unsigned reflections h of |sum s(h') s(h-h') w| over the sum of w,
// pairs h', h-h' both signed (1: every such reflection is predicted unanimously; -1: none is).
float sigma2_consistency(int *count, float *extension);

// The figure of one map shown on the header band, larger is better: the skewness less the negative
// share, plus the extension where it exists.
float combined_figure(float skewness, float negative, float extension);

// Figures of the map that the synthesis just left in Fobs_1 (scaled, one cell), into map_figures, taken
// on that map without F(000): F(000) moves the contours, never the figures. FIGURES_VALID says whether
// there is one (a Fourier map with more than F(000) in it).
void compute_map_figures();

// One Sigma-2 pair of a reflection h: h = h1 + h2, both signed.
struct SigmaPair {
  int h1, k1, s1;  // first partner and its sign
  int h2, k2, s2;  // second partner and its sign
  float w;         // |E(h1) E(h2)|
};

// The signed Sigma-2 pairs of (h, k), strongest first, at most max_out of them into out (each
// unordered pair once); sum receives sum over h' of s(h') s(h-h') |E(h') E(h-h')|, every h' counted.
// Returns the number of unordered pairs, listed or not.
int sigma2_pairs(int h, int k, SigmaPair *out, int max_out, double *sum);

// Cochran's probability that the sign of a reflection with normalised amplitude e is + given the
// Sigma-2 sum, for a cell of equal atoms.
double cochran_probability(double e, double sum, int atoms);
