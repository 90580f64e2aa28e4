// Contouring of the display tile: the cell frame, the labels and the cell walk, shared by screen and page.
#pragma once

// Screen position of the zoomed tile coordinates (p', q'), computed in double precision.
void tile_to_screen(double p, double q, float *sx, float *sy);

// The cell frame lines of the current zoom, in zoomed tile coordinates (p1', q1', p2', q2').
// Returns the number of lines: 4, or 0 when the frame is not drawn at this zoom.
int cell_frame(float lines[4][4]);

// What the cell walk finds, in walk order, in screen coordinates.
struct ContourSink {
  virtual ~ContourSink() = default;
  // Start of level index i (contours[i]); every later call belongs to it.
  virtual void level(int i) = 0;
  // A cell with two crossing points: one segment from the first point to the second.
  virtual void segment(float x1, float y1, float x2, float y2) = 0;
  // A cell with one, three or four crossing points, in list order (xy holds n pairs).
  virtual void points(const float *xy, int n) = 0;
};

// Walks every contour level over Synth in the fixed order and reports to sink.
void walk_contours(ContourSink &sink);

// Draws the frame, the labels and the contours of the map panel, the contours of all but small
// maps by two threads (see map_threads; the picture is the same either way).
void contour();

// Threads that draw the map, from TAVELIN_THREADS: unset or empty, two for all but small maps;
// 1, one; 2, two for every map that can be split. Another value is fatal.
enum class MapThreads { Chosen, One, Two };
MapThreads map_threads();
