// MTZ import: converts one centric zone of an MTZ file into the ASCII reflection file "from_mtz.in".
//
// The CCP4 library is trusted with nothing. The file's own header is checked here first, since the
// library loops for ever on some damaged headers and writes through null pointers on others; then
// every library call runs in a child process that sends what it read through a pipe. A crash, an exit
// or a long silence of the child becomes a message, and the program's state and files stay untouched:
// the converted file is written under a temporary name and renamed to its place only when complete.
#include "mtz/mtz.h"
#include "core/fail.h"   // for fail
#include "core/leave.h"  // for leave_if_asked
#include "core/files.h"  // for open_regular, error_text
#include "import/zone.h"       // for Zone, ZoneProjection
#include "import/zone_file.h"  // for ZoneData, Observation, write_zone_file, write_zone, cell_problem, refusal
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_number
#include <gemmi/unitcell.hpp>  // for gemmi::UnitCell
#include <cctype>        // for toupper
#include <cerrno>        // for errno, EINTR
#include <cmath>         // for sqrt, isfinite, round, fabs
#include <csignal>       // for signal, kill, SIGKILL
#include <cstddef>       // for size_t
#include <cstdint>       // for uint32_t, int32_t, uint8_t
#include <cstdio>        // for FILE, fopen, fread, printf, fflush, scanf, rename, remove
#include <cstdlib>       // for getenv, setenv, atexit, strtod
#include <cstring>       // for memcmp, memset, strncmp
#include <fcntl.h>       // for open, O_RDWR
#include <functional>    // for std::function
#include <map>           // for std::map
#include <poll.h>        // for poll
#include <string>        // for std::string
#include <sys/stat.h>    // for fstat
#include <sys/types.h>   // for off_t, pid_t
#include <sys/wait.h>    // for waitpid
#include <unistd.h>      // for access, close, fork, pipe, read, write, dup2, _exit
#include <vector>        // for std::vector

// The CCP4 library's Fortran entry points (libccp4f). CHARACTER lengths follow as trailing hidden
// arguments; LOGICAL is a 4-byte unsigned int, 1 for true.
extern "C" {
void mtzini_(void);
void lropen_(int *mindx, const char *filename, int *iprint, int *ifail, size_t filename_len);
void lrcell_(int *mindx, float cell[6]);
void lrsymi_(int *mindx, int *nsympx, char *ltypex, int *nspgrx, char *spgrnx, char *pgnamx, size_t ltypex_len,
             size_t spgrnx_len, size_t pgnamx_len);
void msymlb_(int *ist, int *lspgrp, char *namspg, char *nampg, int *nsymp, int *nsym, float rsym[192][4][4],
             size_t namspg_len, size_t nampg_len);
void asuset_(char *spgnam, int *numsgp, char *pgname, int *msym, float rrsym[192][4][4], int *msymp, int *mlaue,
             unsigned int *lprint, size_t spgnam_len, size_t pgname_len);
void lrrefl_(int *mindx, float *resol, float adata[], unsigned int *eof);
void lrrefm_(int *mindx, unsigned int logmiss[]);
}

namespace {

constexpr int MTZ_RECORD = 80;        // bytes of one header record
constexpr int MAX_COLUMNS = 10000;    // the library's limit on columns in one file
constexpr int MAX_SYMOPS = 192;       // the largest space groups
constexpr int BATCH_INTEGERS = 29;    // the library's batch-header buffer: integer part
constexpr int BATCH_REALS = 156;      // and real part
constexpr int NAME_LENGTH = 10;       // space-group and point-group name fields
constexpr int DATA_START = 21;        // the word at which the reflection records begin
constexpr int MAX_DATASETS = 1000;    // the library's limit on datasets
constexpr int MAX_BATCHES = 1000000;  // far beyond any real file; bounds the batch-header walk
constexpr double INDEX_TOLERANCE = 0.001;  // an index further than this from a whole number is refused
constexpr size_t NAMED_COLUMNS = 30;  // columns listed at most in a message
constexpr size_t MAX_MTZ_BYTES = 1u << 30;  // largest MTZ file read: far more than one crystal's data
constexpr int LIBRARY_SILENCE = 20;   // seconds without a word from the library before it counts as hung

void say(const char *message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
}

// --- The zone table ---
// The space groups of the original conversion, with their zones in the settings and with the texts it
// always had. Their data go through the same conversion as every other group's.

enum Scale { WHOLE, HALF, HEXAGONAL };  // a, a * 0.5, sqrt(3) * a * 0.5
enum CellValue { A = 0, B = 1, C = 2, BETA = 4, RIGHT = -1 };  // RIGHT: the angle is 90 degrees

struct TableZone {
  Zone zone;
  CellValue cell_a; Scale scale_a;  // a' of the projected cell
  CellValue cell_b; Scale scale_b;  // b'
  CellValue angle;                  // gamma'
  int plane_group;
  int edge[2][2];                   // h' and k' from the zone's two indices in order, in halves
  int origin[2];                    // in the plane of those indices, in 1/48
};

struct SpaceGroupZones {
  int numbers[2];            // the space groups sharing these zones
  const char *descriptions;  // printed when the group is found
  int nof_zones;             // 1, or 3 when the user chooses
  TableZone zones[3];
};

#define SAME {{2, 0}, {0, 2}}
const SpaceGroupZones ZONE_TABLE[] = {
    {{3, 4},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a, b'=c and origin at 0,y,0\n",
     1,
     {{Zone::H0L, A, WHOLE, C, WHOLE, BETA, 2, SAME, {0, 0}}}},
    {{5, 5},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a/2, b'=c and origin at 0,y,0\n",
     1,
     {{Zone::H0L, A, HALF, C, WHOLE, BETA, 2, {{1, 0}, {0, 2}}, {0, 0}}}},
    {{16, 16},
     "Centric zone 1 (hk0). Projection along [001], symmetry pmm, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmm, with a'=b, b'=c and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmm, with a'=a, b'=c and origin at 0,y,0\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 6, SAME, {0, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 6, SAME, {0, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 6, SAME, {0, 0}}}},
    {{20, 20},
     "Centric zone 1 (hk0). Projection along [001], symmetry cmm, with a'=a, b'=b   and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=c, b'=b/2 and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=c, b'=a/2 and origin at 0,y,1/4\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 9, SAME, {0, 0}},
      {Zone::ZERO_KL, C, WHOLE, B, HALF, RIGHT, 7, {{0, 2}, {1, 0}}, {0, 0}},
      {Zone::H0L, C, WHOLE, A, HALF, RIGHT, 7, {{0, 2}, {1, 0}}, {0, 12}}}},
    {{19, 19},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 1/4,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pgg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pgg, with a'=a, b'=c and origin at 0,y,1/4\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 8, SAME, {12, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 8, SAME, {12, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 8, SAME, {0, 12}}}},
    {{18, 18},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=a, b'=c and origin at 1/4,y,0\n",
     3,
     {{Zone::HK0, A, WHOLE, B, WHOLE, RIGHT, 8, SAME, {0, 0}},
      {Zone::ZERO_KL, B, WHOLE, C, WHOLE, RIGHT, 7, SAME, {12, 0}},
      {Zone::H0L, A, WHOLE, C, WHOLE, RIGHT, 7, SAME, {12, 0}}}},
    // The projection along b of the hexagonal cell: a' is a's part across b, 0.5*(2a+b), and the 2-fold
    // axis -x,-x+y,-z+2/3 crosses the plane at 0,y,1/3.
    {{154, 154},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=0.5*(2a+b), b'=c and origin at 0,y,1/3\n"
     "NOTE : The other two centric zones [(0kl) & (h-hl)] are identical with the [010].\n",
     1,
     {{Zone::H0L, A, HEXAGONAL, C, WHOLE, RIGHT, 2, SAME, {0, 16}}}},
};
#undef SAME

double projected_length(const float cell[6], CellValue which, Scale scale) {
  const double v = cell[which];
  if (scale == HALF) return v * 0.5;
  if (scale == HEXAGONAL) return std::sqrt(3.0) * v * 0.5;
  return v;
}

// The zone of a table row in the terms of every other conversion. A monoclinic cell given with beta below
// 90 is the obtuse cell with a reversed: beta becomes 180 - beta and h' changes sign (with k, which is 0 in
// the zone, so the hand is kept).
ZoneProjection table_projection(const TableZone &t, const float cell[6]) {
  ZoneProjection p;
  p.zone = t.zone;
  p.zero = t.zone == Zone::HK0 ? 2 : t.zone == Zone::ZERO_KL ? 0 : 1;
  p.first = p.zero == 0 ? 1 : 0;
  p.second = p.zero == 2 ? 1 : 2;
  p.centric = true;
  p.plane_group = t.plane_group;
  p.a = projected_length(cell, t.cell_a, t.scale_a);
  p.b = projected_length(cell, t.cell_b, t.scale_b);
  p.gamma = t.angle == RIGHT ? 90.0 : static_cast<double>(cell[t.angle]);
  const int sign = p.gamma < 90.0 ? -1 : 1;
  if (sign < 0) p.gamma = 180.0 - p.gamma;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) p.edge[i][j] = (i == 0 ? sign : 1) * t.edge[i][j] * gemmi::Op::DEN / 2;
    p.origin[i] = t.origin[i];
  }
  return p;
}

// Nearest integer, halves away from zero; false for a value that is no index at all
// (a missing value, or one far outside any reflection list).
bool to_index(double v, int *index) {
  if (!std::isfinite(v) || v > 1.0e6 || v < -1.0e6) return false;
  *index = v < 0 ? static_cast<int>(v - 0.5) : static_cast<int>(v + 0.5);
  return true;
}

// Opens the MTZ file for reading into *fd: a regular file of at most MAX_MTZ_BYTES, or the message.
std::string open_mtz(const std::string &name, int *fd) {
  *fd = open_regular(name.c_str());
  if (*fd < 0) {
    // A name that is there to read but is no regular file (a directory, a FIFO, a device) holds no MTZ file.
    if (access(name.c_str(), R_OK) == 0) return refusal(name + " is not an MTZ file");
    return "\n\n\nCan not open " + name + "\n";
  }
  struct stat info;
  if (fstat(*fd, &info) != 0 || info.st_size > static_cast<off_t>(MAX_MTZ_BYTES)) {
    close(*fd);
    *fd = -1;
    return refusal(name + " is larger than 1 GB");
  }
  return "";
}

std::string damaged(const std::string &name, const std::string &why) {
  return refusal(name + " is damaged or cut short: " + why);
}

// --- Checks before the library sees the file ---

// The tokens of a header record, split the way the library's parser does (blanks, tabs, commas
// and '=' separate; quotes enclose a token).
std::vector<std::string> tokens_of(const char record[MTZ_RECORD]) {
  std::vector<std::string> tokens;
  int i = 0;
  while (i < MTZ_RECORD) {
    const char c = record[i];
    if (c == '\0') break;
    if (c == ' ' || c == '\t' || c == ',' || c == '=') {
      ++i;
      continue;
    }
    std::string token;
    if (c == '\'' || c == '"') {
      for (++i; i < MTZ_RECORD && record[i] != c && record[i] != '\0'; ++i) token += record[i];
      ++i;
    } else {
      for (; i < MTZ_RECORD && record[i] != '\0' && record[i] != ' ' && record[i] != '\t' && record[i] != ',' &&
             record[i] != '=';
           ++i)
        token += record[i];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The library recognises a keyword in two ways: some of its passes compare the record's first bytes,
// others the first token's first four characters without regard to case.
bool key_by_bytes(const char record[MTZ_RECORD], const char *key) {
  return std::strncmp(record, key, std::strlen(key)) == 0;
}
bool key_by_token(const std::vector<std::string> &tokens, const char *key) {
  if (tokens.empty()) return false;
  std::string first = tokens[0].substr(0, 4);
  for (char &c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return first == key;
}

// The keywords of the main header that the library reads; a record that only one of its two ways
// takes for one of them would be read differently by its passes.
const char *const MAIN_KEYS[] = {"NCOL", "NDIF", "PROJ", "CRYS", "DATA", "DCEL", "DWAV", "DRES", "CELL",
                                 "SORT", "SYMI", "SYMM", "COLU", "VALM", "RESO", "VERS", "TITL", "END"};

bool to_number(const std::string &token, double *value) {
  if (token.empty()) return false;
  char *end = nullptr;
  *value = std::strtod(token.c_str(), &end);
  return *end == '\0';
}

// An integer token within [low, high].
bool to_integer(const std::string &token, long low, long high, long *value) {
  double v;
  if (!to_number(token, &v) || !(v >= static_cast<double>(low) && v <= static_cast<double>(high)) ||
      v != std::floor(v))
    return false;
  *value = static_cast<long>(v);
  return true;
}

// Six tokens from `first` on that make a cell: positive finite lengths, angles strictly between 0 and 180.
// all_zero tells whether all six are zero (an unset cell).
bool cell_of(const std::vector<std::string> &t, size_t first, bool *all_zero) {
  if (t.size() < first + 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!to_number(t[first + i], &v[i]) || !std::isfinite(v[i])) return false;
  *all_zero = v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0 && v[5] == 0;
  for (int i = 0; i < 3; ++i)
    if (!(v[i] > 0)) return false;
  for (int i = 3; i < 6; ++i)
    if (!(v[i] > 0 && v[i] < 180)) return false;
  return true;
}

struct Column {
  std::string label, type;
};

// What the conversion needs to know of the file from its header.
struct Layout {
  int ncol = 0;          // columns of each reflection record
  long nref = 0;         // reflection records
  int f_column = -1;     // the amplitude (or intensity) column, 0-based
  int sigma_column = -1; // its standard deviation
  bool intensities = false;  // the file has no amplitudes: the columns are I and sigma(I)
  std::string labels;    // the two columns' labels, for the message
};

// One dataset's records, which must come as PROJECT, CRYSTAL, DATASET, DCELL and an optional DWAVEL,
// all with the dataset's number.
struct Dataset {
  long id = 0;
  std::string project, crystal, name;
  int next = 0;  // records seen: 1 PROJECT, 2 CRYSTAL, 3 DATASET, 4 DCELL, 5 DWAVEL
};

class HeaderCheck {
 public:
  explicit HeaderCheck(const std::string &name) : name_(name) {}
  ~HeaderCheck() {
    if (file_) std::fclose(file_);
  }
  std::string run(Layout *layout);

 private:
  bool next_record() { return std::fread(record_, 1, MTZ_RECORD, file_) == static_cast<size_t>(MTZ_RECORD); }
  std::string main_header(long header_word, Layout *layout);
  std::string dataset_record(const std::vector<std::string> &t);
  std::string later_headers(long nbat);

  const std::string &name_;
  FILE *file_ = nullptr;
  char record_[MTZ_RECORD] = {};
  std::vector<Dataset> datasets_;
  std::vector<Column> columns_;
};

std::string HeaderCheck::dataset_record(const std::vector<std::string> &t) {
  // Which record of a dataset this is: 1 PROJECT ... 5 DWAVEL.
  int kind = 0;
  const char *const keys[] = {"PROJ", "CRYS", "DATA", "DCEL", "DWAV"};
  for (int k = 0; k < 5; ++k)
    if (key_by_token(t, keys[k])) kind = k + 1;
  long id = 0;
  if (t.size() < 3 || !to_integer(t[1], 0, 1000000000, &id)) return damaged(name_, "a dataset record is garbled");
  if (kind == 1) {
    if (!datasets_.empty() && datasets_.back().next < 4) return damaged(name_, "a dataset's records are incomplete");
    if (datasets_.size() >= static_cast<size_t>(MAX_DATASETS)) return damaged(name_, "it has too many datasets");
    for (const Dataset &d : datasets_)
      if (d.id == id) return damaged(name_, "two datasets have the same number");
    datasets_.push_back(Dataset{id, t[2], "", "", 1});
    return "";
  }
  if (datasets_.empty() || datasets_.back().id != id || datasets_.back().next + 1 != kind)
    return damaged(name_, "its dataset records are out of order or missing");
  Dataset &d = datasets_.back();
  d.next = kind;
  if (kind == 2) d.crystal = t[2];
  if (kind == 3) d.name = t[2];
  if (kind == 4) {
    bool all_zero = false;
    const bool sound = cell_of(t, 2, &all_zero);
    // The base dataset (number 0) may carry an unset cell.
    if (!sound && !(id == 0 && all_zero && t.size() >= 8)) return damaged(name_, "a dataset's cell is zero or impossible");
  }
  return "";
}

std::string HeaderCheck::main_header(long header_word, Layout *layout) {
  long ncol = -1, nref = -1, nbat = 0, ndif = -1;
  int symmetry_records = 0;
  bool have_cell = false;
  std::vector<long> sort_columns;
  std::vector<long> column_datasets;
  for (;;) {
    if (!next_record()) return damaged(name_, "the header block is missing or incomplete");
    const std::vector<std::string> t = tokens_of(record_);
    for (const char *key : MAIN_KEYS)
      if (key_by_bytes(record_, key) != key_by_token(t, key)) return damaged(name_, "a header record is garbled");
    if (key_by_bytes(record_, "END")) break;

    if (key_by_token(t, "NCOL")) {
      if (t.size() < 4 || !to_integer(t[1], 0, 1000000000, &ncol) || !to_integer(t[2], 0, 2000000000, &nref) ||
          !to_integer(t[3], 0, 2000000000, &nbat))
        return damaged(name_, "its NCOL record is garbled");
    } else if (key_by_token(t, "NDIF")) {
      if (t.size() < 2 || !to_integer(t[1], 0, MAX_DATASETS, &ndif)) return damaged(name_, "its NDIF record is garbled");
    } else if (key_by_token(t, "CELL")) {
      bool all_zero = false;
      if (!cell_of(t, 1, &all_zero)) return damaged(name_, "its cell is zero or impossible");
      have_cell = true;
    } else if (key_by_token(t, "SORT")) {
      for (size_t i = 1; i < t.size() && i <= 5; ++i) {
        long c = 0;
        if (!to_integer(t[i], 0, MAX_COLUMNS, &c)) return damaged(name_, "its SORT record is garbled");
        sort_columns.push_back(c);
      }
    } else if (key_by_token(t, "SYMM")) {
      ++symmetry_records;
    } else if (key_by_token(t, "SYMI")) {
      // Fields the library copies into fixed-size text fields.
      if ((t.size() > 5 && t[5].size() > 20) || (t.size() > 6 && t[6].size() > 10))
        return damaged(name_, "a header field is too long");
    } else if (key_by_token(t, "COLU")) {
      // COLUMN label type min max dataset; very old files lack the dataset.
      double v;
      long dataset = 0;
      if (t.size() < 5 || t.size() > 6 || !to_number(t[3], &v) || !to_number(t[4], &v) ||
          (t.size() == 6 && !to_integer(t[5], 0, 1000000000, &dataset)))
        return damaged(name_, "a COLUMN record is garbled");
      if (t[1].empty() || t[1].size() > 30 || t[2].empty() || t[2].size() > 2)
        return damaged(name_, "a header field is too long");
      if (columns_.size() >= static_cast<size_t>(MAX_COLUMNS)) return damaged(name_, "it has too many columns");
      columns_.push_back(Column{t[1], t[2]});
      column_datasets.push_back(dataset);
    } else if (key_by_token(t, "COLS") || key_by_token(t, "COLG")) {
      if (t.size() > 1 && t[1].size() > 30) return damaged(name_, "a header field is too long");
    } else if (key_by_token(t, "PROJ") || key_by_token(t, "CRYS") || key_by_token(t, "DATA") ||
               key_by_token(t, "DCEL") || key_by_token(t, "DWAV")) {
      if (t.size() > 2 && t[2].size() > 64) return damaged(name_, "a header field is too long");
      const std::string problem = dataset_record(t);
      if (!problem.empty()) return problem;
    }
  }

  if (ncol < 0) return damaged(name_, "the NCOL record is missing");
  if (!have_cell) return damaged(name_, "the CELL record is missing");
  if (symmetry_records > MAX_SYMOPS) return damaged(name_, "it has too many symmetry operators");
  if (static_cast<long>(columns_.size()) != ncol) return damaged(name_, "its column records do not match its NCOL record");
  // The reflection records fill the words from DATA_START up to the header.
  if (nref * ncol != header_word - DATA_START) return damaged(name_, "its reflection count does not match its size");
  for (long c : sort_columns)
    if (c > ncol) return damaged(name_, "its SORT record is garbled");

  // The dataset records: complete, one base dataset named as such, each crystal in one project.
  if (!datasets_.empty() && datasets_.back().next < 4) return damaged(name_, "a dataset's records are incomplete");
  if (ndif >= 0 && static_cast<size_t>(ndif) != datasets_.size())
    return damaged(name_, "its dataset records do not match its NDIF record");
  std::map<std::string, std::string> project_of;
  for (const Dataset &d : datasets_) {
    const bool base_names = d.project == "HKL_base" && d.crystal == "HKL_base" && d.name == "HKL_base";
    const bool any_base_name = d.project == "HKL_base" || d.crystal == "HKL_base" || d.name == "HKL_base";
    if ((d.id == 0) != base_names || (d.id != 0 && any_base_name))
      return damaged(name_, "its base dataset is misnamed");
    const auto known = project_of.find(d.crystal);
    if (known != project_of.end() && known->second != d.project)
      return damaged(name_, "a crystal belongs to two projects");
    project_of[d.crystal] = d.project;
  }
  if (!datasets_.empty())
    for (long dataset : column_datasets) {
      bool found = false;
      for (const Dataset &d : datasets_) found = found || d.id == dataset;
      if (!found) return damaged(name_, "a column belongs to no dataset");
    }
  layout->ncol = static_cast<int>(ncol);
  layout->nref = nref;
  return later_headers(nbat);
}

// History and batch headers: up to the MTZENDOFHEADERS record.
std::string HeaderCheck::later_headers(long nbat) {
  if (nbat > MAX_BATCHES) return damaged(name_, "a batch header is garbled");
  for (;;) {
    if (!next_record()) return damaged(name_, "the end of its headers is missing");
    const std::vector<std::string> t = tokens_of(record_);
    if (key_by_token(t, "MTZE") && t[0].size() >= 4) return "";
    if (key_by_token(t, "MTZH")) {
      long lines = 0;
      if (t.size() < 2 || !to_integer(t[1], 0, 1000000, &lines)) return damaged(name_, "its history record is garbled");
      for (long i = 0; i < lines; ++i)
        if (!next_record()) return damaged(name_, "its history is cut short");
    } else if (key_by_token(t, "MTZB")) {
      for (long b = 0; b < nbat; ++b) {
        if (!next_record()) return damaged(name_, "its batch headers are cut short");
        const std::vector<std::string> bh = tokens_of(record_);
        long integers = -1, reals = -1;
        if (!key_by_token(bh, "BH") || bh.size() < 5 || !to_integer(bh[3], 0, BATCH_INTEGERS, &integers) ||
            !to_integer(bh[4], 0, BATCH_REALS, &reals))
          return damaged(name_, "a batch header is garbled");
        if (!next_record() || fseeko(file_, static_cast<off_t>(integers + reals) * 4, SEEK_CUR) != 0 || !next_record())
          return damaged(name_, "its batch headers are cut short");
      }
    }
  }
}

// The amplitude column is the first of type F that is followed by one of type Q, its standard deviation;
// without one, the first intensity column (type J) followed by its Q.
std::string choose_columns(const std::string &name, const std::vector<Column> &columns, Layout *layout) {
  if (columns.size() < 5)
    return refusal(name + " has " + std::to_string(columns.size()) +
                   " columns; H, K, L, F and sigma(F) need at least five");
  for (const char *type : {"F", "J"})
    for (size_t i = 3; i + 1 < columns.size(); ++i)
      if (columns[i].type == type && columns[i + 1].type == "Q") {
        layout->f_column = static_cast<int>(i);
        layout->sigma_column = static_cast<int>(i + 1);
        layout->intensities = type[0] == 'J';
        layout->labels = columns[i].label + " and " + columns[i + 1].label;
        return "";
      }
  std::string list;
  for (size_t i = 0; i < columns.size() && i < NAMED_COLUMNS; ++i)
    list += " " + columns[i].label + " (" + columns[i].type + ")";
  if (columns.size() > NAMED_COLUMNS) list += " ...";
  return refusal(name +
                 " has no amplitude column (type F) nor intensity column (type J) followed by its sigma (type Q); "
                 "its columns are" + list);
}

std::string HeaderCheck::run(Layout *layout) {
  int fd;
  const std::string refused = open_mtz(name_, &fd);
  if (!refused.empty()) return refused;
  file_ = fdopen(fd, "rb");
  if (!file_) {
    close(fd);
    return "\n\n\nCan not open " + name_ + "\n";
  }
  unsigned char start[12];
  if (std::fread(start, 1, sizeof start, file_) != sizeof start || std::memcmp(start, "MTZ ", 4) != 0)
    return refusal(name_ + " is not an MTZ file");
  // The machine stamp says how integers are stored: nibble 1 big-endian, otherwise little-endian.
  const bool big_endian = (start[9] >> 4) == 1;
  const uint32_t word = big_endian ? uint32_t{start[4]} << 24 | uint32_t{start[5]} << 16 | uint32_t{start[6]} << 8 |
                                         uint32_t{start[7]}
                                   : uint32_t{start[7]} << 24 | uint32_t{start[6]} << 16 | uint32_t{start[5]} << 8 |
                                         uint32_t{start[4]};
  const long header_word = static_cast<int32_t>(word);
  if (header_word < DATA_START || fseeko(file_, static_cast<off_t>(header_word - 1) * 4, SEEK_SET) != 0)
    return damaged(name_, "the header position is wrong");
  const std::string problem = main_header(header_word, layout);
  if (!problem.empty()) return problem;
  return choose_columns(name_, columns_, layout);
}

// The file the library reads its symmetry from: SYMINFO if set, else syminfo.lib under CLIBD.
std::string symmetry_library_path(const char *clibd) {
  const char *syminfo = std::getenv("SYMINFO");
  return syminfo ? std::string(syminfo) : std::string(clibd) + "/syminfo.lib";
}

// Checks that the symmetry file holds the space group's whole entry, operators included.
std::string check_symmetry_library(const std::string &path, int spacegroup) {
  const int fd = open_regular(path.c_str());
  FILE *file = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!file) {
    if (fd >= 0) close(fd);
    return refusal("Can not read the CCP4 symmetry file " + path);
  }
  bool in_entry = false, found = false, complete = false;
  int operators = 0, number = 0;
  char text[256];
  while (!complete && std::fgets(text, sizeof text, file)) {
    if (std::strncmp(text, "begin_spacegroup", 16) == 0) {
      if (found) break;  // the entry never ended
      in_entry = true;
    } else if (std::strncmp(text, "end_spacegroup", 14) == 0) {
      complete = found && operators > 0;
      if (found) break;
      in_entry = false;
    } else if (in_entry && std::sscanf(text, " symbol ccp4 %d", &number) == 1 && number == spacegroup) {
      found = true;
    } else if (found && std::strncmp(text, "symop ", 6) == 0) {
      ++operators;
    }
  }
  std::fclose(file);
  if (!found || spacegroup <= 0)
    return refusal("Space group " + std::to_string(spacegroup) + " is not in the CCP4 symmetry file " + path);
  if (!complete) return refusal("The CCP4 symmetry file " + path + " is damaged or cut short");
  return "";
}

// --- The library in a child process ---
// The child sends, in order: Opened; then, unless the open failed or the space group is 0, Symmetry;
// then batches of Records, each preceded by its count, and a count of 0 at the end.

struct Opened {
  int32_t ifail;
  float cell[6];
  int32_t spacegroup;
};
struct Symmetry {
  int32_t nsym;
};
struct Record {
  float index[3];
  float f, sigma;
  float resolution;  // 1/d^2
  uint8_t f_missing, sigma_missing;
};
constexpr uint32_t BATCH = 512;

constexpr int CHILD_EXITED = 3;  // the library called exit()
void child_exit() { _exit(CHILD_EXITED); }

void send(int fd, const void *data, size_t n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(CHILD_EXITED);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

[[noreturn]] void run_library(int out, const std::string &name, const Layout &layout) {
  // The library's own messages and its crashes are the parent's to report.
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
  std::atexit(child_exit);  // an exit() inside the library ends here, before the handlers inherited from the parent

  // The library opens the value of an environment variable named like the file (a logical
  // name); a path with a directory part never is one.
  const std::string path = name[0] == '/' ? name : "./" + name;
  int mindx = 1, iprint = 0, ifail = 0;
  mtzini_();
  lropen_(&mindx, path.c_str(), &iprint, &ifail, path.size());
  Opened opened{ifail, {0, 0, 0, 0, 0, 0}, 0};
  if (ifail != -1) {
    lrcell_(&mindx, opened.cell);
    int nsymp = 0, spacegroup = 0;
    char lattice = ' ';
    char spacegroup_name[NAME_LENGTH], pointgroup_name[NAME_LENGTH];
    std::memset(spacegroup_name, ' ', NAME_LENGTH);
    std::memset(pointgroup_name, ' ', NAME_LENGTH);
    lrsymi_(&mindx, &nsymp, &lattice, &spacegroup, spacegroup_name, pointgroup_name, 1, NAME_LENGTH, NAME_LENGTH);
    opened.spacegroup = spacegroup;
  }
  send(out, &opened, sizeof opened);
  if (ifail == -1 || opened.spacegroup == 0) _exit(0);

  static float rsym[MAX_SYMOPS][4][4];
  int unit = 1, laue = 0, nsymp = 0, nsym = 0, spacegroup = opened.spacegroup;
  unsigned int print_flag = 0;
  char spacegroup_name[NAME_LENGTH], pointgroup_name[NAME_LENGTH];
  std::memset(spacegroup_name, ' ', NAME_LENGTH);
  std::memset(pointgroup_name, ' ', NAME_LENGTH);
  msymlb_(&unit, &spacegroup, spacegroup_name, pointgroup_name, &nsymp, &nsym, rsym, NAME_LENGTH, NAME_LENGTH);
  asuset_(spacegroup_name, &spacegroup, pointgroup_name, &nsym, rsym, &nsymp, &laue, &print_flag, NAME_LENGTH,
          NAME_LENGTH);
  const Symmetry symmetry{nsym};
  send(out, &symmetry, sizeof symmetry);

  std::vector<float> values(static_cast<size_t>(layout.ncol));
  std::vector<unsigned int> missing(static_cast<size_t>(layout.ncol));
  std::vector<Record> batch;
  batch.reserve(BATCH);
  const auto flush = [&] {
    const uint32_t count = static_cast<uint32_t>(batch.size());
    send(out, &count, sizeof count);
    send(out, batch.data(), batch.size() * sizeof(Record));
    batch.clear();
  };
  float resolution = 0.0f;
  unsigned int end = 0;
  lrrefl_(&mindx, &resolution, values.data(), &end);
  while (!end) {
    lrrefm_(&mindx, missing.data());
    const size_t f = static_cast<size_t>(layout.f_column), sigma = static_cast<size_t>(layout.sigma_column);
    batch.push_back(Record{{values[0], values[1], values[2]}, values[f], values[sigma], resolution,
                           static_cast<uint8_t>(missing[f] != 0), static_cast<uint8_t>(missing[sigma] != 0)});
    if (batch.size() == BATCH) flush();
    lrrefl_(&mindx, &resolution, values.data(), &end);
  }
  if (!batch.empty()) flush();
  flush();  // the count 0 that ends the records
  _exit(0);
}

// The parent's side: receives what the child sends, stopping it when it stays silent too long.
class LibraryChild {
 public:
  LibraryChild(const std::string &name, int seconds) : name_(name), seconds_(seconds) {}
  ~LibraryChild() { stop(); }

  bool start(const Layout &layout) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);  // nothing buffered may be written twice
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      run_library(fds[1], name_, layout);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return false;
    }
    fd_ = fds[0];
    return true;
  }

  // Reads exactly n bytes; false when the child ended or went silent first.
  bool receive(void *data, size_t n) {
    char *p = static_cast<char *>(data);
    while (n > 0) {
      pollfd ready{fd_, POLLIN, 0};
      const int polled = poll(&ready, 1, seconds_ * 1000);
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        silent_ = true;
        return false;
      }
      const ssize_t r = polled > 0 ? read(fd_, p, n) : -1;
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }

  // Why the child sent nothing more.
  std::string failure() const {
    return damaged(name_, silent_ ? "the CCP4 library stopped responding while reading it"
                                  : "the CCP4 library failed while reading it");
  }

  void stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);  // it may have ended already: it stays a zombie until reaped below
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

 private:
  const std::string &name_;
  int seconds_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool silent_ = false;
};

bool sound_cell(const float cell[6]) {
  for (int i = 0; i < 3; ++i)
    if (!(std::isfinite(cell[i]) && cell[i] > 0)) return false;
  for (int i = 3; i < 6; ++i)
    if (!(std::isfinite(cell[i]) && cell[i] > 0 && cell[i] < 180)) return false;
  return true;
}

std::string index_text(const float index[3]) {
  char text[120];
  std::snprintf(text, sizeof text, "%g %g %g", static_cast<double>(index[0]), static_cast<double>(index[1]),
                static_cast<double>(index[2]));
  return text;
}

// Receives every record the child sends, refusing one whose indices are not whole numbers, and hands
// each to take; then stops the child and checks that every record came.
std::string receive_records(LibraryChild &library, const Layout &layout, const std::string &name,
                            const std::function<void(const Record &)> &take) {
  long records = 0;
  std::vector<Record> batch;
  for (;;) {
    uint32_t count = 0;
    if (!library.receive(&count, sizeof count)) return library.failure();
    if (count == 0) break;
    if (count > BATCH || records + static_cast<long>(count) > layout.nref) return library.failure();
    batch.resize(count);
    if (!library.receive(batch.data(), count * sizeof(Record))) return library.failure();
    for (const Record &r : batch) {
      for (int i = 0; i < 3; ++i)
        if (!(std::fabs(r.index[i] - std::round(r.index[i])) <= INDEX_TOLERANCE))
          return refusal(name + " holds the reflection " + index_text(r.index) +
                         ", whose indices are not all whole numbers");
      take(r);
    }
    records += count;
  }
  library.stop();
  if (records != layout.nref) return damaged(name, "the CCP4 library read a different number of reflections");
  return "";
}

// Every record as an observation of data, but for those whose value or sigma is missing.
std::string receive_observations(LibraryChild &library, const Layout &layout, const std::string &name,
                                 ZoneData *data) {
  return receive_records(library, layout, name, [&](const Record &r) {
    int index[3];
    if (r.f_missing || r.sigma_missing || !to_index(r.index[0], &index[0]) || !to_index(r.index[1], &index[1]) ||
        !to_index(r.index[2], &index[2]) || !(std::fabs(r.f) <= MAX_VALUE && r.sigma <= MAX_VALUE))
      return;
    if (r.sigma < 0.0f) ++data->negative_sigmas;
    else data->observations.push_back(Observation{index[0], index[1], index[2], r.f, r.sigma});
  });
}

}  // namespace

std::string convert_mtz(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                        int seconds, const ResolutionRange &limits) {
  int fd;
  const std::string refused = open_mtz(name, &fd);
  if (!refused.empty()) return refused;
  close(fd);

  const char *clibd = std::getenv("CLIBD");
  if (!clibd) return refusal("CCP4 symbol missing : CLIBD not defined");
  setenv("SYMOP", (std::string(clibd) + "/symop.lib").c_str(), 1);

  Layout layout;
  std::string problem = HeaderCheck(name).run(&layout);
  if (!problem.empty()) return problem;

  LibraryChild library(name, seconds);
  if (!library.start(layout)) return refusal("Can not start the CCP4 library for " + name);
  Opened opened;
  if (!library.receive(&opened, sizeof opened)) return library.failure();
  if (opened.ifail == -1) return "\n\nMTZ error (lropen()). Abort.\n\n";
  if (!sound_cell(opened.cell)) return damaged(name, "its cell is zero or impossible");
  const double cell[6] = {opened.cell[0], opened.cell[1], opened.cell[2], opened.cell[3], opened.cell[4], opened.cell[5]};
  const std::string bad_cell = cell_problem(cell);
  if (!bad_cell.empty()) return refusal(name + ": the cell is impossible: " + bad_cell);
  if (opened.spacegroup == 0) return "\n\nNo space group information in .mtz ? Abort.\n";
  const std::string symmetry_path = symmetry_library_path(clibd);
  problem = check_symmetry_library(symmetry_path, opened.spacegroup);
  if (!problem.empty()) return problem;
  Symmetry symmetry;
  if (!library.receive(&symmetry, sizeof symmetry) || symmetry.nsym < 1 || symmetry.nsym > MAX_SYMOPS)
    return refusal("The CCP4 symmetry file " + symmetry_path + " is damaged or cut short");

  // gemmi's symmetry of the group decides which observations are copies of which.
  const gemmi::SpaceGroup *sg = gemmi::find_spacegroup_by_number(opened.spacegroup);
  if (!sg)
    return "\n\n\n\n\nUnsupported space group.\nSorry, but you'll have to prepare a Tavelin-friendly ASCII file.\n\n\n";
  ZoneData data;
  data.cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  data.ops = sg->operations();
  data.group_name = sg->xhm();
  data.intensities = layout.intensities;
  if (layout.intensities) say(("No amplitude column: the intensities " + layout.labels + " are used.\n").c_str());

  const SpaceGroupZones *group = nullptr;
  for (const SpaceGroupZones &g : ZONE_TABLE)
    if (g.numbers[0] == opened.spacegroup || g.numbers[1] == opened.spacegroup) group = &g;
  if (!group) {
    problem = receive_observations(library, layout, name, &data);
    return problem.empty() ? write_zone_file(data, target, read_zone, limits.low, limits.high) : problem;
  }

  // A group of the table: its own texts and zones.
  say(group->descriptions);
  int choice = 1;
  if (group->nof_zones == 3) {
    say("Select a zone (1-3) : ");
    if (!read_zone(&choice) || choice < 1 || choice > 3) return "\n\nUnrecognised zone selection. Abort.\n\n";
  }
  const ZoneProjection zone = table_projection(group->zones[choice - 1], opened.cell);
  if (zone.edge[0][0] < 0 || zone.edge[0][1] < 0) {
    char note[200];
    std::snprintf(note, sizeof note, "The cell angle beta = %.3f is below 90: taking the equivalent cell with beta = "
                  "%.3f and h reversed.\n", 180.0 - zone.gamma, zone.gamma);
    say(note);
  }
  problem = receive_observations(library, layout, name, &data);
  return problem.empty() ? write_zone(data, zone, target, limits.low, limits.high) : problem;
}

void do_mtz(const char *name, const ResolutionRange &limits) {
  say("\n\n\n\nMTZ file defined on input. Attempting to interpret as such ...\n\n");
  const std::string problem = convert_mtz(name, "from_mtz.in", read_zone_from_stdin, LIBRARY_SILENCE, limits);
  leave_if_asked();  // the conversion was cut short on purpose, and has cleaned up after itself
  if (!problem.empty()) fail(problem.c_str());
}
