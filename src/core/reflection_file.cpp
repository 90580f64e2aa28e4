// The ASCII reflection file read line by line and checked, with every refusal returned, not ended on.
#include "core/reflection_file.h"
#include <climits>          // for LONG_MIN, LONG_MAX
#include <cmath>            // for fabs, isfinite, trunc, HUGE_VAL
#include <cstdint>          // for uint32_t, uint64_t
#include <cstdio>           // for snprintf
#include <strings.h>        // for strcasecmp
#include <unordered_map>    // for std::unordered_map
#include <utility>          // for std::pair, std::min
#include "core/cell.h"      // for plane_cell_fault, CellFault
#include "core/geometry.h"  // for pi
#include "core/numbers.h"   // for read_number, read_integer
#include "core/planegroups.h"  // for systematically_absent, plane_group_name
#include "core/state.h"     // for refl, nof_refl, a_real, b_real, gamma_degrees, plane_group, group, MAX_REFL

namespace {

// Indices beyond this could overflow the integer arithmetic of the expansion; no grid holds them anyway.
constexpr double max_index = 100000.0;
// Repeated reflections named one by one; the rest are counted in one line.
constexpr int max_repeat_notes = 10;
// Characters of a refused line shown.
constexpr size_t max_excerpt = 40;

const char *const reflection_shape = "Reflection lines should be h k |F| sigma(F). Aborting.";
const char *const non_finite = "Non-finite number in the input file. Aborting.";

// One line of the file split at whitespace.
struct Line {
  int number = 0;  // 1-based
  const char *begin = nullptr, *end = nullptr;
  std::vector<std::string> words;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Walks the file line by line, skipping lines that hold nothing but whitespace.
class LineReader {
 public:
  LineReader(const char *data, size_t size) : at_(data), end_(data + size) {}
  bool next(Line *line) {
    while (at_ < end_) {
      const char *begin = at_;
      while (at_ < end_ && *at_ != '\n') ++at_;
      const char *stop = at_;
      if (at_ < end_) ++at_;
      ++number_;
      line->number = number_;
      line->begin = begin;
      line->end = stop;
      line->words.clear();
      for (const char *p = begin; p < stop;) {
        while (p < stop && is_space(*p)) ++p;
        const char *w = p;
        while (p < stop && !is_space(*p)) ++p;
        if (p > w) line->words.emplace_back(w, p);
      }
      if (!line->words.empty()) return true;
    }
    return false;
  }

 private:
  const char *at_, *end_;
  int number_ = 0;
};

std::string printable(const Line &line) {
  const char *b = line.begin, *e = line.end;
  while (b < e && is_space(*b)) ++b;
  while (e > b && is_space(e[-1])) --e;
  std::string s;
  for (const char *p = b; p < e && s.size() < max_excerpt; ++p) s += (*p >= 32 && *p < 127) ? *p : '?';
  if (static_cast<size_t>(e - b) > max_excerpt) s += "...";
  return s;
}

ReflectionFileResult refuse(ReflectionFileResult r, const Line *line, const std::string &message) {
  r.ok = false;
  r.message = message;
  if (line) {
    r.line = line->number;
    r.text = printable(*line);
  }
  return r;
}

bool is_integer_index(float index) {
  const float fraction = index - std::trunc(index);
  return std::fabs(static_cast<double>(fraction)) <= 0.001;
}

// Equal as the file's few decimals give them.
bool same_value(double x, double y) {
  const double larger = std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y);
  return std::fabs(x - y) <= (larger * 1e-3 > 0.01 ? larger * 1e-3 : 0.01);
}

// A warning when the cell does not have the shape the group's lattice demands; the data are still used.
std::string lattice_warning(int pg, double a, double b, double gamma) {
  const bool equal_sides = same_value(a, b);
  const char *name = plane_group_name(pg);
  if (pg >= 3 && pg <= 9 && std::fabs(gamma - 90.0) > 0.01)
    return std::string("Warning: ") + name + " needs gamma = 90 degrees.";
  if (pg >= 10 && pg <= 12 && (!equal_sides || std::fabs(gamma - 90.0) > 0.01))
    return std::string("Warning: ") + name + " needs a = b and gamma = 90 degrees.";
  if (pg >= 13 && (!equal_sides || std::fabs(gamma - 120.0) > 0.01))
    return std::string("Warning: ") + name + " needs a = b and gamma = 120 degrees.";
  return "";
}

// One key for a reflection and all its equivalents: the smallest of its Friedel mate and of the
// images under the group's operators (and their mates), so repeats are found whatever form they take.
uint64_t reflection_key(int h, int k) {
  std::pair<int, int> best{h, k};
  auto consider = [&best](int x, int y) {
    best = std::min(best, std::pair<int, int>{x, y});
    best = std::min(best, std::pair<int, int>{-x, -y});
  };
  consider(h, k);
  const int *ops = group[plane_group];
  for (int j = 0; j < ops[0]; ++j) {
    const int *op = ops + 1 + 5 * j;
    consider(op[0] * h + op[1] * k, op[2] * h + op[3] * k);
  }
  return static_cast<uint64_t>(static_cast<uint32_t>(best.first)) << 32 | static_cast<uint32_t>(best.second);
}

}  // namespace

ReflectionFileResult parse_reflection_file(const char *data, size_t size) {
  ReflectionFileResult result;
  LineReader reader(data, size);
  Line line;

  // Headers: the keyword, then exactly the numbers that belong to it.
  float a, b, gamma;
  if (!reader.next(&line)) return refuse(result, nullptr, "First line should be CELL a b gamma");
  if (line.words.size() != 4 || strcasecmp(line.words[0].c_str(), "CELL") != 0 || !read_number(line.words[1], &a) ||
      !read_number(line.words[2], &b) || !read_number(line.words[3], &gamma))
    return refuse(result, &line, "First line should be CELL a b gamma");
  const Line cell_line = line;
  long group_number;
  if (!reader.next(&line)) return refuse(result, nullptr, "Second line should be SYMM group_number");
  if (line.words.size() != 2 ||
      (strcasecmp(line.words[0].c_str(), "SYMM") != 0 && strcasecmp(line.words[0].c_str(), "SYMMETRY") != 0) ||
      !read_integer(line.words[1], LONG_MIN, LONG_MAX, &group_number))
    return refuse(result, &line, "Second line should be SYMM group_number");

  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(gamma)) return refuse(result, &cell_line, non_finite);
  const double ad = a, bd = b, gd = gamma;
  if (ad <= 0.0 || bd <= 0.0) return refuse(result, &cell_line, "Negative unit cell dimensions. Aborting.");
  if (gd < pi || gd >= 180.0) return refuse(result, &cell_line, "The gamma angle must be in degrees.");
  if (group_number < 1 || group_number > 17)
    return refuse(result, &line, "Plane group number should be between 1 and 17.");
  const int pg = static_cast<int>(group_number);
  if (pg == 2 && gd < 90.0) return refuse(result, &cell_line, "In p2 the gamma angle should be >=90.0");
  // A cell thinner than this has no drawable map: its panel scales and read-outs are not numbers.
  const CellFault fault = plane_cell_fault(ad, bd, gd);
  if (fault == CellFault::LENGTH)
    return refuse(result, &cell_line, "Cell lengths must lie between 0.5 and 10000 A. Aborting.");
  if (fault == CellFault::ANGLE)
    return refuse(result, &cell_line, "The gamma angle must be at least 20 degrees. Aborting.");

  a_real = a;
  b_real = b;
  gamma_degrees = gamma;
  plane_group = pg;
  const std::string warning = lattice_warning(pg, ad, bd, gd);
  if (!warning.empty()) result.notes.push_back(warning);

  // Reflections, one per line.
  nof_refl = 0;
  average_Fo = 0.0f;
  max_Fo = 0.0f;
  struct Seen {
    int line;
    float F;
  };
  std::unordered_map<uint64_t, Seen> seen;
  int repeats = 0;
  int absences = 0;              // systematically absent reflections left out
  double largest_absence = 0.0;  // the largest |F|/sigma(F) among them
  while (nof_refl < MAX_REFL && reader.next(&line)) {
    float v[4];
    if (line.words.size() != 4) return refuse(result, &line, reflection_shape);
    for (int i = 0; i < 4; ++i)
      if (!read_number(line.words[i], &v[i])) return refuse(result, &line, reflection_shape);
    for (float x : v)
      if (!std::isfinite(x)) return refuse(result, &line, non_finite);
    const float h = v[0], k = v[1], F = std::fabs(v[2]), sigF = v[3];
    if (!is_integer_index(h) || !is_integer_index(k))
      return refuse(result, &line, "Non-integer Miller indeces. Aborting.");
    if (std::fabs(static_cast<double>(h)) > max_index || std::fabs(static_cast<double>(k)) > max_index)
      return refuse(result, &line, "Miller index too large. Aborting.");
    const int hi = static_cast<int>(h), ki = static_cast<int>(k);
    if (hi == 0 && ki == 0) return refuse(result, &line, "0 0 is F(000), set on the lattice panel. Aborting.");
    if (F > MAX_AMPLITUDE) return refuse(result, &line, "|F| above 1e16 is too large. Aborting.");
    if (sigF < 0) return refuse(result, &line, "Negative sigma(F). Aborting.");

    // A measured absence is noise, and a sign given to it would contradict itself through the operators.
    if (systematically_absent(plane_group, hi, ki)) {
      ++absences;
      const double ratio = sigF > 0 ? static_cast<double>(F) / sigF : F > 0 ? HUGE_VAL : 0.0;
      if (ratio > largest_absence) largest_absence = ratio;
      continue;
    }
    const auto [entry, fresh] = seen.try_emplace(reflection_key(hi, ki), Seen{line.number, F});
    if (!fresh) {
      if (!same_value(F, entry->second.F))
        return refuse(result, &line,
                      "Same reflection as line " + std::to_string(entry->second.line) + " with another |F|. Aborting.");
      if (++repeats <= max_repeat_notes)
        result.notes.push_back("Line " + std::to_string(line.number) + ": " + std::to_string(hi) + " " +
                               std::to_string(ki) + ", same reflection as line " +
                               std::to_string(entry->second.line) + ", merged.");
      continue;
    }
    average_Fo += F;
    if (F > max_Fo) max_Fo = F;
    refl[nof_refl] = Reflection{h, k, F, sigF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    ++nof_refl;
  }
  if (repeats > max_repeat_notes)
    result.notes.push_back(std::to_string(repeats - max_repeat_notes) + " more repeated reflections merged.");
  if (absences > 0) {
    // One message-area row; a sigma(F) of 0 under a non-zero |F| shows as "inf".
    char note[80];
    std::snprintf(note, sizeof note, "%d absence%s left out, max |F|/sigma(F) %.3g", absences, absences == 1 ? "" : "s",
                  largest_absence);
    result.notes.push_back(note);
  }

  // The expanded table and the F(000) record must fit into refl.
  if ((group[plane_group][0] + 1) * nof_refl > MAX_REFL - 1)
    return refuse(result, nullptr, "Exceeded maximum number of reflections. Aborting.");
  nof_refl_unique = nof_refl;
  average_Fo = average_Fo / nof_refl;  // no reflections: not a number, which passes the next test
  if (static_cast<double>(average_Fo) <= 0.01) return refuse(result, nullptr, "Average |F| is less than 0.01. Aborting.");
  if (static_cast<double>(max_Fo) <= 0.01) return refuse(result, nullptr, "max(|F|) is less than 0.01. Aborting.");
  result.ok = true;
  return result;
}
