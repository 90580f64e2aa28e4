// Program-wide state: the reflection table and every variable that the parts of the program share.
#pragma once
#include <ctime>     // for time_t
#include <srfftw.h>  // for rfftwnd_plan

// Fixed table sizes.
constexpr int MAX_REFL = 4000;        // records in refl and in each stored combination
constexpr int MAX_PERMUTED = 12;      // reflections that can be permuted at once
constexpr int MAX_COMBINATIONS = 4096;  // 2^MAX_PERMUTED
constexpr int MAX_CONTOURS = 40;      // contour levels
constexpr int TEXT_ROWS = 25;         // rows of the message area
constexpr int TEXT_COLS = 51;         // bytes per message-area row, NUL included
constexpr int LINE_SIZE = 232;        // bytes of a message format buffer
constexpr int NOF_GOOD_NUMBERS = 51;  // allowed FFT grid sizes
constexpr int MAX_TRIPLETS = 30000;   // Sigma-2 triplets kept, those of the strongest reflections first

// One record of the reflection table: ten single-precision fields, in this order.
struct Reflection {
  float h;         // Miller index h (as read, or an exact integer for a symmetry copy)
  float k;         // Miller index k
  float F;         // amplitude: abs(F) while unsigned, +abs(F) for phase 0, -abs(F) for phase 180
  float sigF;      // standard deviation of F, carried into copies and output files
  float spare;     // unused, stays 0
  float phased;    // 1.0 once the reflection has a sign, else 0.0
  float x_star;    // Cartesian reciprocal x, 1/Angstrom
  float y_star;    // Cartesian reciprocal y, 1/Angstrom
  float rel_F;     // abs(F) / max_Fo, scales the drawn circle
  float sym_sign;  // phase factor (+1/-1) of a symmetry copy relative to the reflection it came from
};

// One Sigma-2 triplet: s(u1) s(u2) s(u3) f is probably +1 (u: reflections as read; f: the symmetry
// sign factors of the copies involved; w = |E(u1) E(u2) E(u3)|).
struct Triplet {
  short u1, u2, u3;  // indices of the reflections as read
  short f;           // +1 or -1
  float w;           // weight
};

// One point of the strong reflections' lattice (every copy and Friedel mate), sorted by key.
struct StrongPoint {
  int key;  // (h + 2048) * 4096 + (k + 2048)
  short u;  // the reflection as read that it is a copy of
  short f;  // its sign relative to u: +1 or -1
};

// The figures of one Fourier map.
struct MapFigures {
  float skewness;   // mean rho^3 / (mean rho^2)^1.5 over one cell
  float kurtosis;   // mean rho^4 / (mean rho^2)^2 over one cell
  float negative;   // share of sum rho^2 that lies where rho < 0
  float min_ratio;  // deepest minimum / highest maximum
  float sigma2;     // weighted fraction of Sigma-2 triplets among signed reflections that hold; -1: none
  float extension;  // how unanimously the signed reflections predict the strong unsigned ones, 0..1; -1: none
  float combined;   // skewness less negative share, plus extension where it exists; larger is better. Only
                    // the "fig" of the header band: a permutation run ranks by ExtendedFigures::figure
  int triplets;     // signed triplets that sigma2 counts
};

// One peak of the map: a local maximum, one for each set of symmetry copies.
struct Peak {
  float x, y;    // fractional coordinates of the copy chosen for the asymmetric unit, 0 <= x, y < 1
  float height;  // height relative to the highest peak of the map (1 for the first)
};

// The E-map of one sign combination extended to the strong reflections, at each of the
// EXTEND_LEVELS values of e_min (fourier/extend/extend.h).
constexpr int EXTEND_LEVELS = 3;
struct ExtendedFigures {
  float negative[EXTEND_LEVELS];  // negative share of the refined E-map
  float entropy[EXTEND_LEVELS];   // sum p ln p of its positive part (more atomic: larger)
  int size[EXTEND_LEVELS];        // reflections in the working set
  int flips[EXTEND_LEVELS];       // signs the refinement flipped
  float figure;                   // sum of the standardised scores over the run, larger is better
};

// Per plane group: operator count m, then (a, b, c, d, shift_code) for each operator.
using PlaneGroupOps = int[80];

// --- Reflection data (start-up) ---
extern Reflection refl[MAX_REFL];  // reflections as read, then copies by operator, then F(000) at nof_refl
extern int nof_refl;               // records in use after expansion; index of the F(000) record
extern int nof_refl_unique;        // reflections read from the file
extern int plane_group;            // plane-group number 1..17
extern float a_real, b_real;       // cell lengths in Angstrom
extern float gamma_degrees;        // cell angle in degrees, as read
extern float gamma_real;           // the same angle in radians, set when the geometry is computed
extern float average_Fo;           // mean abs(F) of the reflections read
extern float max_Fo;               // largest abs(F) read
extern int PATT_STUPID;            // 1: Patterson maps use the fixed Patterson contour set
extern int TWO_PATT;               // 1: Patterson maps are contoured every 2% of the origin peak
extern PlaneGroupOps group[18];    // plane-group operators, indexed by plane-group number

// --- Window and layout ---
constexpr int REFERENCE_WIDTH = 1280;   // the screen the layout was first drawn for:
constexpr int REFERENCE_HEIGHT = 1024;  // on it everything keeps its place to the pixel
extern int WIDTH, HEIGHT;          // screen size in pixels
extern float transWidth;           // width of the left column, WIDTH / 2.8
extern float Xtrans, Ytrans;       // screen position of the reciprocal-lattice origin
extern int text_scale;             // whole-number scale of text cells and line widths (1; more on large screens)
extern float lattice_bottom;       // lowest window y of the reciprocal-lattice panel
extern float lattice_top;          // highest window y of the reciprocal-lattice panel
constexpr int LEAST_WIDTH = 800;   // the smallest window laid out: below it (or LEAST_HEIGHT) only a line
constexpr int LEAST_HEIGHT = 600;  //   says that it is too small
constexpr int LEAST_LATTICE = 300; // least height of the lattice panel in pixels; the message area gives way
extern int too_small;              // 1 while the window is below LEAST_WIDTH x LEAST_HEIGHT: nothing else is drawn
extern int message_rows;           // rows of the message area shown, the newest (TEXT_ROWS on a high screen)
extern float header_bottom;        // highest window y of the map in the map panel: its header band (status,
                                   // figures, read-out) lies above
extern long window_origin_x;       // screen x of the window's lower-left corner, read once
extern long window_origin_y;       // screen y of the window's lower-left corner, read once
extern char text[TEXT_ROWS][TEXT_COLS];  // the message area, row 0 oldest

// --- Reciprocal-lattice geometry ---
extern float COSBH, SINBH, TANBH;  // cos, sin, tan of (gamma - 90 degrees)
extern float axes[8];              // h axis then k axis, (x1, y1, x2, y2) in 1/Angstrom
extern float scale_trans;          // pixels per 1/Angstrom in the lattice panel
extern float scale_Fs;             // radius in pixels of a circle with rel_F = 1
extern float scale_Fs_original;    // start value of scale_Fs; click radius and growth bound
extern float lattice_spacing;      // shortest of the a*, b* and (1,1) spacings, 1/Angstrom
extern float SCALE_PS;             // PostScript units per screen pixel

// --- Grid and transform ---
extern float max_h, max_k;                // largest abs(h), abs(k) in the expanded table
extern float max_h_axis, max_k_axis;      // largest abs(h) with k = 0, abs(k) with h = 0
extern float DETAIL;                      // grid points per unit of the largest index
extern int grid_x, grid_y;                // FFT grid along a (h) and b (k)
extern rfftwnd_plan pinv;                 // in-place complex-to-real plan, 1 x grid_y x grid_x
extern float ***Fobs_1;                   // transform input/output [1..1][1..grid_y][1..grid_x+2]
extern float ***Synth;                    // display tile [1..1][1..2 grid_y][1..2 grid_x]
extern const int good_numbers[NOF_GOOD_NUMBERS];  // allowed grid sizes, ascending

// --- Map synthesis and display ---
extern float max_map, min_map, scale_map;  // map maximum, scaled minimum, factor to 999
extern float contours[MAX_CONTOURS];       // contour levels, ascending
extern int nof_contours;                   // levels in use
extern int Default_nof_contours;           // a signed map gets this many plus one levels
extern float synthWidth, synthHeight;      // size in pixels of the map panel below its header band
extern float synthXstart, synthYstart;     // lower-left corner of the tile's drawing box
extern float Xscale, Yscale;               // drawing box width and height in pixels at zoom 1
extern float Xorth, Yorth;                 // extent of one cell along the panel axes, Angstrom
extern time_t tloc;                        // time of the last map
extern float Zoom;                         // map zoom factor, 0.2 .. 5
extern float XFourier, YFourier;           // zoom centre in tile coordinates (XFourier along b)
enum MapKind { MAP_PATTERSON, MAP_FOURIER, MAP_SUM, MAP_MINIMUM };
extern MapKind map_shown;                  // MapKind of the map on the screen, set as its computation begins:
                                           // the status line names it, a superposition's steps follow it
extern float SUPERPOS_X, SUPERPOS_Y;       // superposition vector: fractional in, grid steps out

// --- Interaction and permutation ---
extern int COLLECTING_PERM;                // 1 while reflections are chosen for permutation
extern int NOF_PERMUTED;                   // reflections chosen, 0..12
extern int permuted[MAX_PERMUTED];         // record indices of the chosen reflections
extern int perm[MAX_COMBINATIONS];         // good (1) / bad (-1) mark per sign combination
extern int MOVIE, WAIT;                    // permutation run: non-stop, and one second per map
extern int CHOSEN_MARKS;                   // 1 while the chosen reflections are ringed and numbered
constexpr int PERM_NOTE_SIZE = 48;
extern char perm_note[PERM_NOTE_SIZE];     // the permutation's row of the header band ("chosen 3 of 12",
                                           // "maps 250 of 1024", ...), "" outside permutation mode
extern int FILE_COUNT;                     // number of the next set of output files

// --- Stored sign combinations, one per function key ---
extern Reflection F_slots[12][MAX_REFL];  // F1 .. F12 in key order

// --- Normalised amplitudes, map figures and ranking ---
extern float E_norm[MAX_REFL];             // |E| of every record (copies share the value of their reflection)
extern StrongPoint strong_points[2 * MAX_REFL];  // strong reflections over the whole plane, by key
extern int nof_strong_points;              // points in use
extern Triplet triplets[MAX_TRIPLETS];     // Sigma-2 triplets among the strong reflections
extern int nof_triplets;                   // triplets in use
extern MapFigures map_figures;             // figures of the last Fourier map
extern int FIGURES_VALID;                  // 1 when map_figures belongs to the map on the screen
extern int last_clicked;                   // record of the last click on a reflection, -1 before any
extern MapFigures perm_figures[MAX_COMBINATIONS];  // figures of each combination of the last run
extern ExtendedFigures perm_extended[MAX_COMBINATIONS];  // extended E-map figures of each combination of the last run
extern int ranking_order[MAX_COMBINATIONS];  // combinations of the last run, best first
extern int ranking_rank[MAX_COMBINATIONS];   // rank of each combination (ties share one)
extern ExtendedFigures screen_extended;    // extended E-map figures of the signs on the screen
extern int SCREEN_EXTENDED_VALID;          // 1 when screen_extended belongs to the signs on the screen
extern unsigned screen_signs_key;          // digest of the signs screen_extended was (or will be) worked out for
extern long screen_signs_since;            // time (ms, as gl_time_ms) the signs have had that digest since
extern int HINTS;                          // 1 while sign hints follow the cursor
extern int hint_record;                    // record whose hints were shown last, -1 for none
extern int nof_atoms;                      // atoms in the cell, for Cochran's probability

// --- Carrying work on: undo history, the keys file, the identified reflection ---
constexpr int UNDO_STATES = 128;     // sign states kept, so 127 steps of undo
constexpr int UNDO_WHAT_SIZE = 64;   // room for the description of one change
constexpr int PATH_SIZE = 4096;      // room for a file path
// The signs of the whole table and F(000) after one change.
struct SignState {
  float f000;                      // F(000)
  unsigned char sign[MAX_REFL];    // per record 0 .. nof_refl-1: bit 0 signed, bit 1 F negative
  char what[UNDO_WHAT_SIZE];       // the change that led here, shown when it is undone or redone
};
extern SignState undo_states[UNDO_STATES];  // ring of states, the oldest at undo_first
extern int undo_first;             // ring index of the oldest state kept
extern int undo_count;             // states kept, 0 before the first is recorded
extern int undo_at;                // position (0 = oldest) of the state the table is in
extern char keys_file[PATH_SIZE];  // "<data file name>.keys" in the working directory, where the stored
                                   // combinations are kept; "" for none
extern char data_file[PATH_SIZE];  // the reflection file as named at start-up, for the ranking file
extern int keys_file_unusable;     // 1 when the keys file found at start-up cannot be used: it is set aside
                                   // before the first store writes a new one
extern int session_kept;           // reflections signed in the session kept in the keys file at the last
                                   // leaving; 0 for none
extern float session_f000;         // F(000) of that session
extern signed char session_signs[MAX_REFL];  // its sign per reflection as read: +1, -1, 0 for none
extern int session_offered;        // 1 once L has offered that session (later presses offer phase sets)
extern int identified;             // record outlined by identify, -1 for none
extern int identify_x, identify_y; // cursor position where it last came to rest
extern long identify_since;        // time (ms) the cursor has rested there since

// --- Peaks and pictures of the map ---
constexpr int MAX_PEAKS = 1000;    // peaks kept of one map, the highest first
extern Peak peaks[MAX_PEAKS];      // peaks of the map on the screen, highest first
extern int nof_peaks;              // peaks in use
extern int PEAKS_MARKED;           // 1 while the strongest peaks are marked and numbered on the map (key A)
extern int SHADED;                 // 1 while the map is filled under its contours with a colour ramp (key D)

// --- Checking the signs against the true ones (key K) ---
extern char answers_file[PATH_SIZE];  // the signs file of the true signs: "<data name less .in>.signs" or the
                                      // file named with --answers
extern int check_stage;            // K presses in the running sequence: 0 none, 1 counted, 2 wrong ones marked
extern long check_time;            // time (ms, as gl_clock) of the last K
extern int check_rings;            // 1 while rings on the lattice panel mark the wrong signs

// Zeroes every variable and sets the start values of the display and mode state.
void init_state();

// 1 when any record 0 .. nof_refl-1 has a sign, else 0.
int known_phases();
// The kind of map the computing steps make: a Fourier map whenever a reflection has a sign (a permutation
// run computes maps that it does not draw), else the superposition map_shown names, else the Patterson map.
MapKind map_kind();
