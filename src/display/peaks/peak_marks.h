// The strongest peaks of the map marked with a cross and numbered where the map shows them.
#pragma once

// Peaks marked on the map, the highest first: those that the message area lists.
constexpr int MARKED_PEAKS = 10;

// Screen places of a fractional point in the map panel at the current zoom: one for each copy by
// whole cells that the visible map holds, at most four; returns how many went into xy.
int map_places(float x, float y, float xy[4][2]);

// When PEAKS_MARKED, draws the marks and numbers of the highest MARKED_PEAKS peaks.
void mark_peaks();
