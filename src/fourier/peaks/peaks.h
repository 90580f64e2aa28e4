// The peaks of a map: local maxima of one cell, placed by quadratic interpolation, one per set of
// symmetry copies, highest first.
#pragma once
#include "core/state.h"  // for Peak, MapKind

// A symmetry operation of the map in fractional coordinates: x -> r x + t.
struct MapSymmetry {
  int r[2][2];
  double t[2];
};
// Operations of the largest group (cmm: four operations, each with and without the centring; p6m: 12).
constexpr int MAX_MAP_SYMMETRY = 24;

// The operations that leave a map of the given kind in the given plane group unchanged, the identity
// first: a Fourier map has the plane group's own, a Patterson map their rotations without the glide
// translations (and with the centring of cmm), a superposition map the inversion through the origin alone.
int map_symmetry(int plane_group_no, MapKind kind, MapSymmetry ops[MAX_MAP_SYMMETRY]);

// The peaks of a map of nx x ny values (rows[r][c] is the value at x = c / nx, y = r / ny, the cell
// repeating beyond), at most `most`, highest first: every positive local maximum of the eight
// neighbours, its place and height from the quadratic through its 3 x 3 neighbourhood, a peak within a
// grid step of a copy (under ops) of a higher one left out. Heights are relative to the highest.
// Returns the number written to out.
int search_peaks(const float *const *rows, int nx, int ny, const MapSymmetry *ops, int nops, Peak *out, int most);

// The peaks of the map on the screen (one cell of the tile) into peaks and nof_peaks.
void find_map_peaks();
