// MTZ import: converts one centric zone of an MTZ file into the ASCII reflection file "from_mtz.in".
#include "mtz/mtz.h"
#include "core/fail.h"   // for fail
#include "core/state.h"  // for nof_refl, RES_LOW, RES_HIGH
#include <cctype>        // for toupper
#include <cmath>         // for sqrt, isfinite
#include <cstddef>       // for size_t
#include <cstdint>       // for uint32_t, int32_t
#include <cstdio>        // for FILE, fopen, fread, printf, fflush, scanf
#include <cstdlib>       // for getenv, setenv, exit
#include <cstring>       // for memcmp, memcpy, strncmp
#include <fcntl.h>       // for open, O_RDONLY
#include <string>        // for std::string
#include <sys/types.h>   // for off_t
#include <unistd.h>      // for close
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

[[noreturn]] void fail(const std::string &message) { ::fail(message.c_str()); }

void say(const char *message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
}

// --- The zone table ---

enum Scale { WHOLE, HALF, HEXAGONAL };  // a, a * 0.5, sqrt(3) * a * 0.5
enum Index { H = 0, K = 1, L = 2, NONE = -1 };
enum CellValue { A = 0, B = 1, C = 2, BETA = 4, RIGHT = -1 };  // RIGHT: the angle is 90 degrees

struct Zone {
  CellValue cell_a; Scale scale_a;  // a' of the projected cell
  CellValue cell_b; Scale scale_b;  // b'
  CellValue angle;                  // gamma'
  const char *symmetry;             // the plane-group line
  Index zero;                       // the index that is 0 in the zone
  Index out_h, out_k;               // the indices written as h' and k'
  Index halved;                     // the index taken at half its value, or NONE
};

struct SpaceGroupZones {
  int numbers[2];            // the space groups sharing these zones
  const char *descriptions;  // printed when the group is found
  int nof_zones;             // 1, or 3 when the user chooses
  Zone zones[3];
};

const Zone P222_ZONES[3] = {
    {A, WHOLE, B, WHOLE, RIGHT, "SYMMETRY 6\n", L, H, K, NONE},
    {B, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 6\n", H, K, L, NONE},
    {A, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 6\n", K, H, L, NONE}};

const SpaceGroupZones ZONE_TABLE[] = {
    {{3, 4},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a, b'=c and origin at 0,y,0\n",
     1,
     {{A, WHOLE, C, WHOLE, BETA, "SYMMETRY 2\n", K, H, L, NONE}}},
    {{5, 5},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=a/2, b'=c and origin at 0,y,0\n",
     1,
     {{A, HALF, C, WHOLE, BETA, "SYMMETRY 2\n", K, H, L, H}}},
    {{16, 16},
     "Centric zone 1 (hk0). Projection along [001], symmetry pmm, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmm, with a'=b, b'=c and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmm, with a'=a, b'=c and origin at 0,y,0\n",
     3,
     {P222_ZONES[0], P222_ZONES[1], P222_ZONES[2]}},
    {{20, 20},
     "Centric zone 1 (hk0). Projection along [001], symmetry cmm, with a'=a, b'=b   and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=c, b'=b/2 and origin at x,0,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=c, b'=a/2 and origin at 0,y,1/4\n",
     3,
     {{A, WHOLE, B, WHOLE, RIGHT, "SYMMETRY 9\n", L, H, K, NONE},
      {C, WHOLE, B, HALF, RIGHT, "SYMMETRY 7\n", H, L, K, K},
      {C, WHOLE, A, HALF, RIGHT, "SYMMETRY 7\n", K, L, H, H}}},
    {{19, 19},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 1/4,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pgg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pgg, with a'=a, b'=c and origin at 0,y,1/4\n",
     3,
     {{A, WHOLE, B, WHOLE, RIGHT, "SYMMETRY 8\n", L, H, K, NONE},
      {B, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 8\n", H, K, L, NONE},
      {A, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 8\n", K, H, L, NONE}}},
    {{18, 18},
     "Centric zone 1 (hk0). Projection along [001], symmetry pgg, with a'=a, b'=b and origin at 0,0,z\n"
     "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=b, b'=c and origin at x,1/4,0\n"
     "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=a, b'=c and origin at 1/4,y,0\n",
     3,
     {{A, WHOLE, B, WHOLE, RIGHT, "SYMMETRY 8\n", L, H, K, NONE},
      {B, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 7\n", H, K, L, NONE},
      {A, WHOLE, C, WHOLE, RIGHT, "SYMMETRY 7\n", K, H, L, NONE}}},
    {{154, 154},
     "Centric zone h0l. Projection along [010], symmetry p2, with a'=0.5*(a+2b), b'=c and origin at x,0,1/6\n"
     "NOTE : The other two centric zones [(0kl) & (h-hl)] are identical with the [010].\n",
     1,
     {{A, HEXAGONAL, C, WHOLE, RIGHT, "SYMMETRY 2\n", K, H, L, NONE}}},
};

double projected_length(const float cell[6], CellValue which, Scale scale) {
  const double v = cell[which];
  if (scale == HALF) return v * 0.5;
  if (scale == HEXAGONAL) return std::sqrt(3.0) * v * 0.5;
  return v;
}

// Nearest integer, halves away from zero; false for a value that is no index at all
// (a missing value, or one far outside any reflection list).
bool to_index(double v, int *index) {
  if (!std::isfinite(v) || v > 1.0e6 || v < -1.0e6) return false;
  *index = v < 0 ? static_cast<int>(v - 0.5) : static_cast<int>(v + 0.5);
  return true;
}

// --- Checks before the library sees the file ---
// The library's header reader loops for ever on a file cut short inside its header, and its
// symmetry calls exit or abort when the lookup fails, so both are checked here first.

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

// True when the record's keyword is key, compared as the library does in either of its ways
// (its first four bytes, or its first token up to four characters without regard to case).
bool is_key(const char record[MTZ_RECORD], const std::vector<std::string> &tokens, const char *key) {
  const size_t n = std::strlen(key);
  if (std::strncmp(record, key, n) == 0) return true;
  if (tokens.empty()) return false;
  std::string first = tokens[0].substr(0, 4);
  for (char &c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return first == key;
}

int token_int(const std::vector<std::string> &tokens, size_t i) {
  if (i >= tokens.size()) return 0;
  const double v = std::strtod(tokens[i].c_str(), nullptr);
  if (!(v > -1.0e9 && v < 1.0e9)) return 0;
  return static_cast<int>(v);
}

struct MtzReader {
  const std::string &name;
  FILE *file;
  char record[MTZ_RECORD];

  [[noreturn]] void damaged(const char *why) {
    std::fclose(file);
    fail("\n\n\n" + name + " is damaged or cut short: " + why + ". Abort.\n");
  }
  bool next_record() { return std::fread(record, 1, MTZ_RECORD, file) == static_cast<size_t>(MTZ_RECORD); }
};

// Reads the file's own header and returns the number of columns of each reflection record;
// ends the program with a message when the library could not read the file safely.
int check_mtz_header(const std::string &name) {
  FILE *file = std::fopen(name.c_str(), "rb");
  if (!file) fail("\n\n\nCan not open " + name + "\n");
  MtzReader in{name, file, {}};
  unsigned char start[12];
  if (std::fread(start, 1, sizeof start, file) != sizeof start || std::memcmp(start, "MTZ ", 4) != 0) {
    std::fclose(file);
    fail("\n\n\n" + name + " is not an MTZ file. Abort.\n");
  }
  // The machine stamp says how integers are stored: nibble 1 big-endian, otherwise little-endian.
  const bool big_endian = (start[9] >> 4) == 1;
  const uint32_t word = big_endian ? uint32_t{start[4]} << 24 | uint32_t{start[5]} << 16 | uint32_t{start[6]} << 8 |
                                         uint32_t{start[7]}
                                   : uint32_t{start[7]} << 24 | uint32_t{start[6]} << 16 | uint32_t{start[5]} << 8 |
                                         uint32_t{start[4]};
  const long header_word = static_cast<int32_t>(word);
  if (header_word < 1 || fseeko(file, static_cast<off_t>(header_word - 1) * 4, SEEK_SET) != 0)
    in.damaged("the header position is wrong");

  // The main header: up to its END record.
  int ncol = -1, nbat = 0, column_records = 0, symmetry_records = 0;
  for (;;) {
    if (!in.next_record()) in.damaged("the header block is missing or incomplete");
    const std::vector<std::string> t = tokens_of(in.record);
    if (std::strncmp(in.record, "END", 3) == 0) {
      if (t.empty() || t[0] != "END") in.damaged("a header record is garbled");
      break;
    }
    if (is_key(in.record, t, "NCOL")) {
      ncol = token_int(t, 1);
      nbat = token_int(t, 3);
    }
    if (is_key(in.record, t, "SYMM")) ++symmetry_records;
    // Fields the library copies into fixed-size text fields.
    bool too_long = false;
    if (is_key(in.record, t, "COLU")) {
      ++column_records;
      too_long = (t.size() > 1 && t[1].size() > 30) || (t.size() > 2 && t[2].size() > 2);
    } else if (is_key(in.record, t, "COLS") || is_key(in.record, t, "COLG")) {
      too_long = t.size() > 1 && t[1].size() > 30;
    } else if (is_key(in.record, t, "PROJ") || is_key(in.record, t, "CRYS") || is_key(in.record, t, "DATA")) {
      too_long = t.size() > 2 && t[2].size() > 64;
    } else if (is_key(in.record, t, "SYMI")) {
      too_long = (t.size() > 5 && t[5].size() > 20) || (t.size() > 6 && t[6].size() > 10);
    }
    if (too_long) in.damaged("a header field is too long");
  }
  if (ncol < 0) in.damaged("the NCOL record is missing");
  if (column_records > MAX_COLUMNS) in.damaged("it has too many columns");
  if (symmetry_records > MAX_SYMOPS) in.damaged("it has too many symmetry operators");
  if (column_records != ncol) in.damaged("its column records do not match its NCOL record");
  if (ncol < 5) {
    std::fclose(file);
    fail("\n\n\n" + name + " has " + std::to_string(ncol) +
         " columns; H, K, L, F and sigma(F) need at least five. Abort.\n");
  }

  // History and batch headers: up to the MTZENDOFHEADERS record.
  for (;;) {
    if (!in.next_record()) in.damaged("the end of its headers is missing");
    const std::vector<std::string> t = tokens_of(in.record);
    if (is_key(in.record, t, "MTZE") && !t.empty() && t[0].size() >= 4) break;
    if (is_key(in.record, t, "MTZH")) {
      const int lines = token_int(t, 1);
      if (lines < 0) in.damaged("its history record is garbled");
      for (int i = 0; i < lines; ++i)
        if (!in.next_record()) in.damaged("its history is cut short");
    } else if (is_key(in.record, t, "MTZB")) {
      for (int b = 0; b < nbat; ++b) {
        if (!in.next_record()) in.damaged("its batch headers are cut short");
        const std::vector<std::string> bh = tokens_of(in.record);
        if (!is_key(in.record, bh, "BH")) in.damaged("a batch header is garbled");
        const int integers = token_int(bh, 3), reals = token_int(bh, 4);
        if (integers < 0 || integers > BATCH_INTEGERS || reals < 0 || reals > BATCH_REALS)
          in.damaged("a batch header is garbled");
        if (!in.next_record() || fseeko(file, static_cast<off_t>(integers + reals) * 4, SEEK_CUR) != 0 ||
            !in.next_record())
          in.damaged("its batch headers are cut short");
      }
    }
  }
  std::fclose(file);
  return ncol;
}

// The file the library reads its symmetry from: SYMINFO if set, else syminfo.lib under CLIBD.
// Ends the program when it cannot be read or does not hold the space group.
void check_symmetry_library(const char *clibd, int spacegroup) {
  const char *syminfo = std::getenv("SYMINFO");
  const std::string path = syminfo ? std::string(syminfo) : std::string(clibd) + "/syminfo.lib";
  FILE *file = std::fopen(path.c_str(), "r");
  if (!file) fail("\n\n\nCan not read the CCP4 symmetry file " + path + ". Abort.\n");
  bool found = false;
  char text[256];
  int number = 0;
  while (!found && std::fgets(text, sizeof text, file))
    found = std::sscanf(text, " symbol ccp4 %d", &number) == 1 && number == spacegroup;
  std::fclose(file);
  if (!found || spacegroup < 0)
    fail("\n\n\nSpace group " + std::to_string(spacegroup) + " is not in the CCP4 symmetry file " + path +
         ". Abort.\n");
}

}  // namespace

void do_mtz(const char *name) {
  say("\n\n\n\nMTZ file defined on input. Attempting to interpret as such ...\n\n");

  const int fd = open(name, O_RDONLY);
  if (fd < 0) fail(std::string("\n\n\nCan not open ") + name + "\n");
  close(fd);

  const char *clibd = std::getenv("CLIBD");
  if (!clibd) fail("\n\n\nCCP4 symbol missing : CLIBD not defined. Abort.\n");
  setenv("SYMOP", (std::string(clibd) + "/symop.lib").c_str(), 1);

  const int ncol = check_mtz_header(name);

  // The library opens the value of an environment variable named like the file (a logical
  // name); a path with a directory part never is one.
  const std::string path = name[0] == '/' ? std::string(name) : std::string("./") + name;
  int mindx = 1, iprint = 0, ifail = 0;
  mtzini_();
  lropen_(&mindx, path.c_str(), &iprint, &ifail, path.size());
  if (ifail == -1) fail("\n\nMTZ error (lropen()). Abort.\n\n");

  float cell[6] = {0, 0, 0, 0, 0, 0};
  lrcell_(&mindx, cell);
  int nsymp = 0, nsym = 0, spacegroup = 0;
  char lattice = ' ';
  char spacegroup_name[NAME_LENGTH], pointgroup_name[NAME_LENGTH];
  std::memset(spacegroup_name, ' ', NAME_LENGTH);
  std::memset(pointgroup_name, ' ', NAME_LENGTH);
  lrsymi_(&mindx, &nsymp, &lattice, &spacegroup, spacegroup_name, pointgroup_name, 1, NAME_LENGTH, NAME_LENGTH);
  if (spacegroup == 0) fail("\n\nNo space group information in .mtz ? Abort.\n");

  check_symmetry_library(clibd, spacegroup);
  static float rsym[MAX_SYMOPS][4][4];
  int unit = 1, laue = 0;
  unsigned int print_flag = 0;
  std::memset(spacegroup_name, ' ', NAME_LENGTH);
  std::memset(pointgroup_name, ' ', NAME_LENGTH);
  msymlb_(&unit, &spacegroup, spacegroup_name, pointgroup_name, &nsymp, &nsym, rsym, NAME_LENGTH, NAME_LENGTH);
  asuset_(spacegroup_name, &spacegroup, pointgroup_name, &nsym, rsym, &nsymp, &laue, &print_flag, NAME_LENGTH,
          NAME_LENGTH);

  FILE *out = std::fopen("from_mtz.in", "w");
  if (!out) fail("\n\n\nCan not create the file \"from_mtz.in\". Abort.\n");

  const SpaceGroupZones *group = nullptr;
  for (const SpaceGroupZones &g : ZONE_TABLE)
    if (g.numbers[0] == spacegroup || g.numbers[1] == spacegroup) group = &g;
  if (!group) {
    std::fclose(out);
    fail("\n\n\n\n\nUnsupported space group.\nSorry, but you'll have to prepare a Tavelin-friendly ASCII file.\n\n\n");
  }
  say(group->descriptions);
  int choice = 1;
  if (group->nof_zones == 3) {
    say("Select a zone (1-3) : ");
    if (std::scanf("%d", &choice) != 1 || choice < 1 || choice > 3) {
      std::fclose(out);
      fail("\n\nUnrecognised zone selection. Abort.\n\n");
    }
  }
  const Zone &zone = group->zones[choice - 1];

  std::fprintf(out, "CELL %f %f %f\n", projected_length(cell, zone.cell_a, zone.scale_a),
               projected_length(cell, zone.cell_b, zone.scale_b),
               zone.angle == RIGHT ? 90.0 : static_cast<double>(cell[zone.angle]));
  std::fputs(zone.symmetry, out);

  std::vector<float> values(static_cast<size_t>(ncol));
  std::vector<unsigned int> missing(static_cast<size_t>(ncol));
  float resolution = 0.0f;
  unsigned int end = 0;
  lrrefl_(&mindx, &resolution, values.data(), &end);
  nof_refl = 0;
  while (!end) {
    lrrefm_(&mindx, missing.data());
    int index[3];
    bool indexed = true;
    for (int i = 0; i < 3; ++i) {
      double v = values[i];
      if (i == zone.halved) v *= 0.5;
      indexed = indexed && to_index(v, &index[i]);
    }
    const double d = std::sqrt(1.0 / static_cast<double>(resolution));
    if (indexed && index[zone.zero] == 0 && !missing[3] && !missing[4] && RES_HIGH <= d && d <= RES_LOW)
      std::fprintf(out, " % 3d % 3d % 12.3f % 10.3f\n", index[zone.out_h], index[zone.out_k],
                   static_cast<double>(values[3]), static_cast<double>(values[4]));
    ++nof_refl;
    lrrefl_(&mindx, &resolution, values.data(), &end);
  }
  if (std::ferror(out) || std::fclose(out) != 0) fail("\n\n\nCan not write the file \"from_mtz.in\". Abort.\n");
}
