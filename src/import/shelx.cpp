// SHELX data: the instruction file's CELL, LATT, SYMM and HKLF, and the reflection file's fixed columns.
#include "import/shelx.h"
#include <cctype>              // for isdigit, isspace, toupper
#include <cmath>               // for lround, fabs, floor
#include <cstdlib>             // for abs
#include <exception>           // for std::exception
#include <gemmi/symmetry.hpp>  // for gemmi::parse_triplet, gemmi::Op, gemmi::centring_vectors, find_spacegroup_by_ops
#include <set>                 // for std::set
#include <utility>             // for std::pair
#include <vector>              // for std::vector
#include "core/files.h"        // for read_regular_file, NO_SUCH_FILE
#include "core/leave.h"        // for leave_if_asked
#include "core/numbers.h"      // for read_finite

namespace {

constexpr int DEN = gemmi::Op::DEN;
constexpr int MAX_SYMM = 47;  // a point group has at most 48 operators, the identity being implied

std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string upper(std::string word) {
  for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// The lines of a file without their line ends (LF, CRLF or a lone CR), numbered from 1.
std::vector<std::string> lines_of(const std::string &content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    start = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// How often a long loop looks whether leaving was asked for.
constexpr size_t LEAVE_CHECK_LINES = 4096;

// The refusal of a NUL byte, which ends a number where C reads it and so would pass unseen, naming its line.
std::string nul_byte(const std::string &name, const std::string &content) {
  const size_t at = content.find('\0');
  if (at == std::string::npos) return "";
  size_t line = 1;
  for (size_t i = 0; i < at; ++i)
    if (content[i] == '\n' || (content[i] == '\r' && content[i + 1] != '\n')) ++line;
  return refusal(name + ", line " + std::to_string(line) + ": a NUL byte, which no line of text holds");
}

// What the instruction file says about the data.
struct Instructions {
  bool has_cell = false;
  double cell[6] = {};
  int latt = 1;  // SHELX's default: primitive and centrosymmetric
  bool has_latt = false;
  std::vector<std::pair<int, std::string>> symm;  // line number and operator text
  int hklf = 0;                                   // 3 or 4; 0 when not given
  double scale = 1.0;                             // HKLF's factor for the values and their sigmas
};

// SHELX writes translations as decimals (0.5-X, .25+Z); gemmi's reader takes fractions, so each
// decimal becomes a whole number of 24ths. False for a number that is none, or too long to be one.
bool fractions_for_decimals(const std::string &text, std::string *out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') {
      *out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
    const std::string number = text.substr(i, j - i);
    i = j;
    if (number.find('.') == std::string::npos) {
      if (number.size() > 3) return false;
      *out += number;
      continue;
    }
    double value = 0;
    if (number.size() > 8 || !read_finite(number, &value)) return false;
    const long twentyfourths = std::lround(value * DEN);
    if (std::fabs(value * DEN - static_cast<double>(twentyfourths)) > 0.01) return false;
    *out += std::to_string(twentyfourths) + "/" + std::to_string(DEN);
  }
  return true;
}

// A rotation of a lattice: entries 0 and +-1, determinant +-1, and some power of at most 6 the identity.
bool is_lattice_rotation(const gemmi::Op &op) {
  for (const auto &row : op.rot)
    for (int v : row)
      if (v != 0 && std::abs(v) != DEN) return false;
  if (std::abs(op.det_rot()) != DEN * DEN * DEN) return false;
  gemmi::Op power = op;
  for (int n = 1; n <= 6; ++n) {
    if (power.rot == gemmi::Op::identity().rot) return true;
    power = power.combine(op);
  }
  return false;
}

std::string read_instructions(const std::string &name, const std::string &content, Instructions *ins) {
  const std::vector<std::string> lines = lines_of(content);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % LEAVE_CHECK_LINES == 0) leave_if_asked();
    const int number = static_cast<int>(i) + 1;
    // A line ending in '=' goes on in the next one: the text grows in place, so that a long run of them
    // is read in time proportional to its length.
    std::string text = lines[i].substr(0, lines[i].find('!'));
    while (i + 1 < lines.size()) {
      const size_t last = text.find_last_not_of(" \t");
      if (last == std::string::npos || text[last] != '=') break;
      const std::string &next = lines[++i];
      if (i % LEAVE_CHECK_LINES == 0) leave_if_asked();
      text.resize(last);
      text += ' ';
      text.append(next, 0, next.find('!'));
    }
    std::vector<std::string> words = words_of(text);
    if (words.empty()) continue;
    const std::string key = upper(words[0]);
    const std::string line = name + ", line " + std::to_string(number), where = line + ": ";
    if (key == "END") break;
    if (key == "CELL") {
      if (ins->has_cell) return refusal(where + "a second CELL instruction");
      double values[7];
      bool numbers = words.size() == 8;
      for (size_t k = 0; numbers && k < 7; ++k) numbers = read_finite(words[k + 1], &values[k]);
      if (!numbers) return refusal(where + "CELL needs the wavelength and the six cell parameters");
      for (int k = 0; k < 6; ++k) ins->cell[k] = values[k + 1];
      const std::string problem = impossible_cell(line, ins->cell);
      if (!problem.empty()) return problem;
      ins->has_cell = true;
    } else if (key == "LATT") {
      double latt = 0;
      if (ins->has_latt) return refusal(where + "a second LATT instruction");
      if (words.size() != 2 || !read_finite(words[1], &latt) || std::fabs(latt) > 7 || latt != std::floor(latt) ||
          latt == 0)
        return refusal(where + "LATT needs one whole number from -7 to 7 other than 0");
      ins->latt = static_cast<int>(latt);
      ins->has_latt = true;
    } else if (key == "SYMM") {
      if (ins->symm.size() >= static_cast<size_t>(MAX_SYMM))
        return refusal(where + "more SYMM instructions than any space group needs");
      ins->symm.emplace_back(number, text.substr(text.find(words[0]) + words[0].size()));
    } else if (key == "HKLF") {
      if (ins->hklf != 0) return refusal(where + "a second HKLF instruction");
      std::vector<double> v(words.size() - 1);
      for (size_t k = 1; k < words.size(); ++k)
        if (!read_finite(words[k], &v[k - 1]))
          return refusal(where + "HKLF is followed by something other than numbers");
      if (v.empty() || (v[0] != 3 && v[0] != 4))
        return refusal(where + "only HKLF 4 (intensities) and HKLF 3 (amplitudes) can be read");
      ins->hklf = static_cast<int>(v[0]);
      if (v.size() > 1) ins->scale = v[1];
      if (!(ins->scale > 0)) return refusal(where + "the scale factor of HKLF must be positive");
      // A reindexing matrix r11 .. r33 after the scale: only the identity is taken.
      for (size_t k = 2; k < v.size() && k < 11; ++k)
        if (v[k] != ((k - 2) % 4 == 0 ? 1.0 : 0.0))
          return refusal(where + "HKLF transforms the indices, which this program does not do");
    }
  }
  if (!ins->has_cell) return refusal(name + " has no CELL instruction");
  if (ins->hklf == 0)
    return refusal(name + " has no HKLF instruction, which says whether the reflection file holds intensities "
                          "(HKLF 4) or amplitudes (HKLF 3)");
  return "";
}

// The space group of LATT and SYMM: the identity, the listed operators, their inverses when LATT is
// positive, each with every centring vector of the lattice type.
std::string symmetry_of(const std::string &name, const Instructions &ins, gemmi::GroupOps *group) {
  std::vector<gemmi::Op> base{gemmi::Op::identity()};
  for (const auto &[number, text] : ins.symm) {
    const std::string where = name + ", line " + std::to_string(number) + ": ";
    std::string triplet;
    if (!fractions_for_decimals(text, &triplet)) return refusal(where + "SYMM holds a number that is no translation");
    gemmi::Op op;
    try {
      op = gemmi::parse_triplet(triplet);
    } catch (const std::exception &e) {
      return refusal(where + "SYMM is not a symmetry operator (" + e.what() + ")");
    }
    if (!is_lattice_rotation(op)) return refusal(where + "SYMM is not a symmetry operator of a lattice");
    base.push_back(op.wrap());
  }
  if (ins.latt > 0) {
    const size_t n = base.size();
    for (size_t i = 0; i < n; ++i) {
      const gemmi::Op::Tran &t = base[i].tran;
      base.push_back(gemmi::Op{base[i].negated_rot(), {-t[0], -t[1], -t[2]}}.wrap());  // -(R x + t)
    }
  }
  std::set<gemmi::Op::Rot> rotations;
  for (const gemmi::Op &op : base)
    if (!rotations.insert(op.rot).second)
      return refusal(name + " gives one rotation twice in its SYMM instructions (the identity, and with a positive "
                            "LATT the inversion, are implied)");
  const char *const lattices = "PIRFABC";
  std::vector<gemmi::Op> all;
  for (const gemmi::Op::Tran &c : gemmi::centring_vectors(lattices[std::abs(ins.latt) - 1]))
    for (const gemmi::Op &op : base) all.push_back(op.translated(c).wrap());
  std::set<std::pair<gemmi::Op::Rot, gemmi::Op::Tran>> members;
  for (const gemmi::Op &op : all) members.insert({op.rot, op.tran});
  for (const gemmi::Op &a : all)
    for (const gemmi::Op &b : all) {
      const gemmi::Op c = a * b;
      if (!members.count({c.rot, c.tran}))
        return refusal(name + ": the SYMM instructions with LATT " + std::to_string(ins.latt) +
                       " do not make a space group (" + a.triplet() + " after " + b.triplet() + " is missing)");
    }
  *group = gemmi::split_centering_vectors(all);
  return "";
}

// One field of the fixed columns: blank is 0, as Fortran reads it.
bool field(const std::string &line, size_t start, size_t width, double *value) {
  std::string text = start < line.size() ? line.substr(start, width) : "";
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    *value = 0;
    return true;
  }
  return read_finite(text.substr(first, text.find_last_not_of(' ') - first + 1), value);
}

}  // namespace

std::string read_shelx_reflections(const std::string &name, const std::string &content, double scale, ZoneData *data) {
  const std::string nul = nul_byte(name, content);
  if (!nul.empty()) return nul;
  const std::vector<std::string> lines = lines_of(content);
  const char *const kind = data->intensities ? "I and sigma(I)" : "F and sigma(F)";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % LEAVE_CHECK_LINES == 0) leave_if_asked();
    const std::string &line = lines[i];
    // A blank line reads as 0 0 0, the end record.
    if (line.find_first_not_of(" \t") == std::string::npos) break;
    double v[5];
    bool read = true;
    for (int f = 0; f < 5 && read; ++f) read = field(line, f < 3 ? 4 * f : 12 + 8 * (f - 3), f < 3 ? 4 : 8, &v[f]);
    for (int f = 0; f < 3 && read; ++f) read = std::fabs(v[f]) <= 9999.0 && v[f] == std::floor(v[f]);
    if (!read)
      return refusal(name + ", line " + std::to_string(i + 1) + ": the columns (3I4, 2F8) do not hold h, k, l, " + kind);
    const int h = static_cast<int>(v[0]), k = static_cast<int>(v[1]), l = static_cast<int>(v[2]);
    if (h == 0 && k == 0 && l == 0) break;
    if (!data->intensities && v[3] < 0)
      return refusal(name + ", line " + std::to_string(i + 1) + ": an amplitude below zero");
    if (v[4] < 0) {
      ++data->negative_sigmas;
      continue;
    }
    const double value = v[3] * scale, sigma = v[4] * scale;
    if (!(std::fabs(value) <= MAX_VALUE && sigma <= MAX_VALUE))
      return refusal(name + ", line " + std::to_string(i + 1) + ": a value beyond 1e20");
    data->observations.push_back(Observation{h, k, l, value, sigma});
  }
  return "";
}

std::string read_shelx_instructions(const std::string &name, const std::string &content, ZoneData *data,
                                    double *scale) {
  const std::string nul = nul_byte(name, content);
  if (!nul.empty()) return nul;
  Instructions ins;
  std::string problem = read_instructions(name, content, &ins);
  if (problem.empty()) problem = symmetry_of(name, ins, &data->ops);
  if (!problem.empty()) return problem;
  data->cell = gemmi::UnitCell(ins.cell[0], ins.cell[1], ins.cell[2], ins.cell[3], ins.cell[4], ins.cell[5]);
  const gemmi::SpaceGroup *group = gemmi::find_spacegroup_by_ops(data->ops);
  data->group_name = group ? group->xhm() : "of the SYMM instructions of " + name;
  data->intensities = ins.hklf == 4;
  *scale = ins.scale;
  return "";
}

std::string read_shelx(const std::string &name, ZoneData *data) {
  std::string content, why;
  if (!read_regular_file(name.c_str(), MAX_HKL_BYTES, &content, &why)) return refusal("Can not read " + name + ": " + why);

  // The instruction file: the same name with .ins or .res.
  const std::string base = name.substr(0, name.size() - 4);
  std::string ins_name, ins_content;
  for (const char *extension : {".ins", ".res", ".INS", ".RES"}) {
    const std::string candidate = base + extension;
    if (read_regular_file(candidate.c_str(), MAX_INS_BYTES, &ins_content, &why)) {
      ins_name = candidate;
      break;
    }
    if (why != NO_SUCH_FILE) return refusal("Can not read " + candidate + ": " + why);
  }
  if (ins_name.empty())
    return refusal(name + " has no instruction file beside it: neither " + base + ".ins nor " + base +
                   ".res can be found");
  double scale = 1.0;
  const std::string problem = read_shelx_instructions(ins_name, ins_content, data, &scale);
  return problem.empty() ? read_shelx_reflections(name, content, scale, data) : problem;
}

std::string convert_shelx(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                          const ResolutionRange &limits) {
  return convert_data_file(read_shelx, name, target, read_zone, limits);
}

void do_shelx(const char *name, const ResolutionRange &limits) {
  run_conversion("SHELX", read_shelx, name, "from_hkl.in", limits);
}
