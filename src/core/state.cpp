// The single instance of every program-wide variable, and their start values.
#include "core/state.h"
#include <cstring>  // for memset

// Holds the single definition of each program-wide variable declared in state.h and gives them
// their start values. init_state resets everything to zero and then sets the non-zero display and
// mode defaults, so it leaves a fresh state. known_phases reads the reflection table, and map_kind
// uses its answer together with map_shown to choose which map the computing steps make.
Reflection refl[MAX_REFL];
int nof_refl;
int nof_refl_unique;
int plane_group;
float a_real, b_real;
float gamma_degrees;
float gamma_real;
float average_Fo;
float max_Fo;
int PATT_STUPID;
int TWO_PATT;
PlaneGroupOps group[18];

int WIDTH, HEIGHT;
float transWidth;
float Xtrans, Ytrans;
int text_scale;
float lattice_bottom, lattice_top;
int too_small;
int message_rows;
float header_bottom;
long window_origin_x, window_origin_y;
char text[TEXT_ROWS][TEXT_COLS];

float COSBH, SINBH, TANBH;
float axes[8];
float scale_trans;
float scale_Fs;
float scale_Fs_original;
float lattice_spacing;
float SCALE_PS;

float max_h, max_k;
float max_h_axis, max_k_axis;
float DETAIL;
int grid_x, grid_y;
rfftwnd_plan pinv;
float ***Fobs_1;
float ***Synth;
// The 51 initialisers must match NOF_GOOD_NUMBERS: with fewer, the missing entries would be 0 and
// break the ascending order.
const int good_numbers[NOF_GOOD_NUMBERS] = {
    1,   2,   4,   6,   8,   10,  12,  14,  16,  20,  24,  28,  30,  32,  40,  42,  48,
    56,  60,  64,  70,  80,  84,  96,  112, 120, 128, 140, 160, 168, 192, 210, 224, 240,
    256, 280, 320, 336, 384, 420, 448, 480, 512, 560, 640, 672, 768, 840, 896, 960, 1024};

float max_map, min_map, scale_map;
float contours[MAX_CONTOURS];
int nof_contours;
int Default_nof_contours;
float synthWidth, synthHeight;
float synthXstart, synthYstart;
float Xscale, Yscale;
float Xorth, Yorth;
time_t tloc;
float Zoom;
float XFourier, YFourier;
MapKind map_shown;
float SUPERPOS_X, SUPERPOS_Y;

int COLLECTING_PERM;
int NOF_PERMUTED;
int permuted[MAX_PERMUTED];
int perm[MAX_COMBINATIONS];
int MOVIE, WAIT;
int CHOSEN_MARKS;
char perm_note[PERM_NOTE_SIZE];
int FILE_COUNT;
float E_norm[MAX_REFL];
StrongPoint strong_points[2 * MAX_REFL];
int nof_strong_points;
Triplet triplets[MAX_TRIPLETS];
int nof_triplets;
MapFigures map_figures;
int FIGURES_VALID;
int last_clicked;
MapFigures perm_figures[MAX_COMBINATIONS];
ExtendedFigures perm_extended[MAX_COMBINATIONS];
int ranking_order[MAX_COMBINATIONS];
int ranking_rank[MAX_COMBINATIONS];
ExtendedFigures screen_extended;
int SCREEN_EXTENDED_VALID;
unsigned screen_signs_key;
long screen_signs_since;
int HINTS;
int hint_record;
int nof_atoms;

// At 40 bytes per Reflection this is 12 × 4000 × 40 = 1 920 000 bytes of static storage.
Reflection F_slots[12][MAX_REFL];

SignState undo_states[UNDO_STATES];
int undo_first, undo_count, undo_at;
char keys_file[PATH_SIZE];
char data_file[PATH_SIZE];
int keys_file_unusable;
int session_kept;
float session_f000;
signed char session_signs[MAX_REFL];
int session_offered;
int identified;
int identify_x, identify_y;
long identify_since;

Peak peaks[MAX_PEAKS];
int nof_peaks;
int PEAKS_MARKED;
int SHADED;

char answers_file[PATH_SIZE];
int check_stage;
long check_time;
int check_rings;

void init_state() {
  // memset gives float fields the value 0.0f, since all-zero bits are IEEE positive zero.
  std::memset(refl, 0, sizeof refl);
  nof_refl = nof_refl_unique = plane_group = 0;
  a_real = b_real = gamma_degrees = gamma_real = 0;
  average_Fo = max_Fo = 0;
  PATT_STUPID = TWO_PATT = 0;
  std::memset(group, 0, sizeof group);

  WIDTH = HEIGHT = 0;
  transWidth = Xtrans = Ytrans = 0;
  text_scale = 1;
  lattice_bottom = lattice_top = 0;
  too_small = 0;
  message_rows = TEXT_ROWS;
  header_bottom = 0;
  window_origin_x = window_origin_y = 0;
  std::memset(text, 0, sizeof text);

  COSBH = SINBH = TANBH = 0;
  std::memset(axes, 0, sizeof axes);
  scale_trans = scale_Fs = scale_Fs_original = lattice_spacing = 0;
  SCALE_PS = 0;

  max_h = max_k = max_h_axis = max_k_axis = 0;
  // Six grid points per unit of the largest index: for a largest index of 10 this asks for about
  // 60 points, before rounding to a good number.
  DETAIL = 6.0f;
  grid_x = grid_y = 0;
  pinv = nullptr;
  Fobs_1 = Synth = nullptr;

  max_map = min_map = scale_map = 0;
  std::memset(contours, 0, sizeof contours);
  nof_contours = 0;
  Default_nof_contours = 7;
  synthWidth = synthHeight = synthXstart = synthYstart = 0;
  Xscale = Yscale = Xorth = Yorth = 0;
  tloc = 0;
  Zoom = 1.0f;
  // With the centre at 0.5 and Zoom 1, the zoom mapping (p - 0.5) * 1 + 0.5 leaves every tile
  // coordinate unchanged.
  XFourier = YFourier = 0.5f;
  map_shown = MAP_PATTERSON;
  SUPERPOS_X = SUPERPOS_Y = 0;

  COLLECTING_PERM = 0;
  NOF_PERMUTED = 0;
  CHOSEN_MARKS = 0;
  perm_note[0] = '\0';
  std::memset(permuted, 0, sizeof permuted);
  std::memset(perm, 0, sizeof perm);
  MOVIE = WAIT = 0;
  // Output file sets are numbered from 1.
  FILE_COUNT = 1;
  std::memset(E_norm, 0, sizeof E_norm);
  nof_strong_points = 0;
  nof_triplets = 0;
  map_figures = MapFigures{};
  FIGURES_VALID = 0;
  // Here -1, and likewise in hint_record and identified, stands for no record, because record 0 is
  // a valid index.
  last_clicked = -1;
  std::memset(perm_figures, 0, sizeof perm_figures);
  std::memset(perm_extended, 0, sizeof perm_extended);
  std::memset(ranking_order, 0, sizeof ranking_order);
  std::memset(ranking_rank, 0, sizeof ranking_rank);
  screen_extended = ExtendedFigures{};
  SCREEN_EXTENDED_VALID = 0;
  screen_signs_key = 0;
  screen_signs_since = 0;
  HINTS = 0;
  hint_record = -1;
  nof_atoms = 20;
  // Each row decays to a pointer, so the size is spelled out; the loop clears all 12 slots, the
  // same as a memset of the whole array.
  for (Reflection *slot : F_slots) std::memset(slot, 0, sizeof(Reflection) * MAX_REFL);

  undo_first = undo_count = undo_at = 0;
  keys_file[0] = '\0';
  data_file[0] = '\0';
  keys_file_unusable = 0;
  session_kept = 0;
  session_f000 = 0;
  std::memset(session_signs, 0, sizeof session_signs);
  session_offered = 0;
  identified = -1;
  identify_x = identify_y = -1;
  identify_since = 0;

  std::memset(peaks, 0, sizeof peaks);
  nof_peaks = 0;
  PEAKS_MARKED = 0;
  SHADED = 0;
  answers_file[0] = '\0';
  check_stage = 0;
  check_time = 0;
  check_rings = 0;
}

// Only records 0 .. nof_refl-1 are scanned, so the F(000) record at nof_refl never counts. The
// loop stops at the first record whose phased is exactly 1.0f. With nof_refl 0 it returns 0.
int known_phases() {
  for (int i = 0; i < nof_refl; ++i)
    if (refl[i].phased == 1.0f) return 1;
  return 0;
}

// A signed table forces a Fourier map whatever map_shown says. For example, with no signs and
// map_shown MAP_FOURIER, the result is MAP_PATTERSON; with no signs and MAP_SUM, the result stays
// MAP_SUM.
MapKind map_kind() {
  if (known_phases()) return MAP_FOURIER;
  return map_shown == MAP_SUM || map_shown == MAP_MINIMUM ? map_shown : MAP_PATTERSON;
}
