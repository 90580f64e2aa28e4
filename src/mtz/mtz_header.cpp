// The checks of an MTZ file before the CCP4 library sees it: the header records read and checked here,
// the columns chosen, and the library's symmetry file.
#include "mtz/mtz_header.h"
#include <cctype>              // for toupper
#include <cfloat>              // for DBL_MAX
#include <cstdint>             // for uint32_t, int32_t
#include <cstdio>              // for FILE, fdopen, fread, fgets, fclose, fseeko, sscanf
#include <cstdlib>             // for getenv
#include <cstring>             // for memcmp, strlen, strncmp
#include <map>                 // for std::map
#include <sys/stat.h>          // for fstat
#include <sys/types.h>         // for off_t
#include <unistd.h>            // for access, close
#include <vector>              // for std::vector
#include "core/cell.h"         // for cell_fault, CellFault
#include "core/files.h"        // for open_regular
#include "core/numbers.h"      // for read_number, read_finite, read_whole_number, LEAST_POSITIVE
#include "import/zone_file.h"  // for refusal
#include "mtz/mtz_refusals.h"  // for the fixed words of the refusals

namespace {

constexpr int MTZ_RECORD = 80;              // bytes of one header record
constexpr int MAX_COLUMNS = 10000;          // the library's limit on columns in one file
constexpr int BATCH_INTEGERS = 29;          // the library's batch-header buffer: integer part
constexpr int BATCH_REALS = 156;            // and real part
constexpr int DATA_START = 21;              // the word at which the reflection records begin
constexpr int MAX_DATASETS = 1000;          // the library's limit on datasets
constexpr int MAX_BATCHES = 1000000;        // far beyond any real file; bounds the batch-header walk
constexpr size_t NAMED_COLUMNS = 30;        // columns listed at most in a message
constexpr size_t MAX_MTZ_BYTES = 1u << 30;  // largest MTZ file read: far more than one crystal's data

// The message of a file that cannot be opened, as the first conversion gave it.
std::string cannot_open(const std::string &name) { return refusal(3, CAN_NOT_OPEN + name, 1); }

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

// Six tokens from `first` on that make a sound cell. all_zero tells whether all six are zero (an unset cell).
bool cell_of(const std::vector<std::string> &t, size_t first, bool *all_zero) {
  if (t.size() < first + 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!read_finite(t[first + i], &v[i])) return false;
  *all_zero = v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0 && v[5] == 0;
  return sound_cell(v);
}

struct Column {
  std::string label, type;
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
  if (t.size() < 3 || !read_whole_number(t[1], 0, 1000000000, &id))
    return damaged(name_, "a dataset record is garbled");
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
    if (!sound && !(id == 0 && all_zero && t.size() >= 8))
      return damaged(name_, "a dataset's cell is zero or impossible");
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
      if (t.size() < 4 || !read_whole_number(t[1], 0, 1000000000, &ncol) ||
          !read_whole_number(t[2], 0, 2000000000, &nref) || !read_whole_number(t[3], 0, 2000000000, &nbat))
        return damaged(name_, "its NCOL record is garbled");
    } else if (key_by_token(t, "NDIF")) {
      if (t.size() < 2 || !read_whole_number(t[1], 0, MAX_DATASETS, &ndif))
        return damaged(name_, "its NDIF record is garbled");
    } else if (key_by_token(t, "CELL")) {
      bool all_zero = false;
      if (!cell_of(t, 1, &all_zero)) return damaged(name_, "its cell is zero or impossible");
      have_cell = true;
    } else if (key_by_token(t, "SORT")) {
      for (size_t i = 1; i < t.size() && i <= 5; ++i) {
        long c = 0;
        if (!read_whole_number(t[i], 0, MAX_COLUMNS, &c)) return damaged(name_, "its SORT record is garbled");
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
      if (t.size() < 5 || t.size() > 6 || !read_number(t[3], &v) || !read_number(t[4], &v) ||
          (t.size() == 6 && !read_whole_number(t[5], 0, 1000000000, &dataset)))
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
  if (static_cast<long>(columns_.size()) != ncol)
    return damaged(name_, "its column records do not match its NCOL record");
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
      if (t.size() < 2 || !read_whole_number(t[1], 0, 1000000, &lines))
        return damaged(name_, "its history record is garbled");
      for (long i = 0; i < lines; ++i)
        if (!next_record()) return damaged(name_, "its history is cut short");
    } else if (key_by_token(t, "MTZB")) {
      for (long b = 0; b < nbat; ++b) {
        if (!next_record()) return damaged(name_, "its batch headers are cut short");
        const std::vector<std::string> bh = tokens_of(record_);
        long integers = -1, reals = -1;
        if (!key_by_token(bh, "BH") || bh.size() < 5 || !read_whole_number(bh[3], 0, BATCH_INTEGERS, &integers) ||
            !read_whole_number(bh[4], 0, BATCH_REALS, &reals))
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
  if (columns.size() < 5) return refusal(name + " has " + std::to_string(columns.size()) + TOO_FEW_COLUMNS);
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
  return refusal(name + NO_AMPLITUDE_COLUMN + list);
}

std::string HeaderCheck::run(Layout *layout) {
  int fd;
  const std::string refused = open_mtz(name_, &fd);
  if (!refused.empty()) return refused;
  file_ = fdopen(fd, "rb");
  if (!file_) {
    close(fd);
    return cannot_open(name_);
  }
  unsigned char start[12];
  if (std::fread(start, 1, sizeof start, file_) != sizeof start || std::memcmp(start, "MTZ ", 4) != 0)
    return refusal(name_ + NOT_AN_MTZ_FILE);
  // The machine stamp says how integers are stored: nibble 1 big-endian, otherwise little-endian.
  const bool big_endian = (start[9] >> 4) == 1;
  const uint32_t word =
      big_endian ? uint32_t{start[4]} << 24 | uint32_t{start[5]} << 16 | uint32_t{start[6]} << 8 | uint32_t{start[7]}
                 : uint32_t{start[7]} << 24 | uint32_t{start[6]} << 16 | uint32_t{start[5]} << 8 | uint32_t{start[4]};
  const long header_word = static_cast<int32_t>(word);
  if (header_word < DATA_START || fseeko(file_, static_cast<off_t>(header_word - 1) * 4, SEEK_SET) != 0)
    return damaged(name_, "the header position is wrong");
  const std::string problem = main_header(header_word, layout);
  if (!problem.empty()) return problem;
  return choose_columns(name_, columns_, layout);
}

}  // namespace

std::string open_mtz(const std::string &name, int *fd) {
  *fd = open_regular(name.c_str());
  if (*fd < 0) {
    // A name that is there to read but is no regular file (a directory, a FIFO, a device) holds no MTZ file.
    if (access(name.c_str(), R_OK) == 0) return refusal(name + NOT_AN_MTZ_FILE);
    return cannot_open(name);
  }
  struct stat info;
  if (fstat(*fd, &info) != 0 || info.st_size > static_cast<off_t>(MAX_MTZ_BYTES)) {
    close(*fd);
    *fd = -1;
    return refusal(name + LARGER_THAN_1_GB);
  }
  return "";
}

std::string damaged(const std::string &name, const std::string &why) { return refusal(name + DAMAGED + why); }

std::string check_mtz_header(const std::string &name, Layout *layout) { return HeaderCheck(name).run(layout); }

bool sound_cell(const double cell[6]) {
  const CellFault fault = cell_fault(cell, LEAST_POSITIVE, DBL_MAX);
  return fault == CellFault::NONE || fault == CellFault::NO_VOLUME;
}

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
    return refusal(CANNOT_READ_SYMMETRY_FILE + path);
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
    return refusal("Space group " + std::to_string(spacegroup) + NOT_IN_SYMMETRY_FILE + path);
  if (!complete) return symmetry_file_damaged(path);
  return "";
}

std::string symmetry_file_damaged(const std::string &path) {
  return refusal("The CCP4 symmetry file " + path + SYMMETRY_FILE_DAMAGED);
}