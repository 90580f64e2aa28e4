// What the readers of CIF files share: a block's numbers, and the values of a reflection loop with the
// line a value stands on for the messages that name it.
#include "import/cif_values.h"
#include <cctype>          // for isspace
#include <cmath>           // for isfinite, isnan, fabs, floor, NAN
#include <gemmi/numb.hpp>  // for gemmi::cif::as_number
#include "core/leave.h"         // for leave_if_asked
#include "core/numbers.h"       // for read_integer
#include "import/zone_file.h"  // for refusal, ZoneData, Observation, MAX_VALUE

const char *const CORE_CELL_TAGS[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                       "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
const char *const MMCIF_CELL_TAGS[6] = {"_cell.length_a",    "_cell.length_b",   "_cell.length_c",
                                        "_cell.angle_alpha", "_cell.angle_beta", "_cell.angle_gamma"};

double pair_number(const gemmi::cif::Block &block, const char *tag) {
  const std::string *value = block.find_value(tag);
  return value ? gemmi::cif::as_number(*value) : NAN;
}

bool block_cell(const gemmi::cif::Block &block, const char *const tags[6], double cell[6]) {
  for (int i = 0; i < 6; ++i) {
    cell[i] = pair_number(block, tags[i]);
    if (std::isnan(cell[i])) return false;
  }
  return true;
}

std::string no_cell(const char *const tags[6]) {
  return std::string(" gives no cell (") + tags[0] + " ... " + tags[5] + ")";
}

const gemmi::SpaceGroup *group_of_number(double number) {
  if (!(number >= 1 && number <= 230 && number == std::floor(number))) return nullptr;
  return gemmi::find_spacegroup_by_number(static_cast<int>(number));
}

CifValue cif_value(const std::string &raw, double *number) {
  if (gemmi::cif::is_null(raw)) return CifValue::UNKNOWN;
  *number = gemmi::cif::as_number(raw);
  return std::isfinite(*number) ? CifValue::NUMBER : CifValue::BAD;
}

int loop_value_line(const std::string &content, const gemmi::cif::Item &loop, size_t n) {
  if (loop.type != gemmi::cif::ItemType::Loop || loop.line_number < 1) return 0;
  // From the line of loop_ on, the tokens as CIF splits them: loop_, the tags, then the values.
  size_t i = 0;
  int line = 1;
  while (line < loop.line_number && i < content.size())
    if (content[i++] == '\n') ++line;
  const size_t wanted = 1 + loop.loop.tags.size() + n;
  size_t token = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < content.size() && content[i] != '\n') ++i;
    } else {
      if (token++ == wanted) return line;
      const bool at_line_start = i == 0 || content[i - 1] == '\n';
      if (c == ';' && at_line_start) {  // a text field, to a line that begins with ;
        for (++i; i < content.size(); ++i)
          if (content[i] == '\n') {
            ++line;
            if (i + 1 < content.size() && content[i + 1] == ';') break;
          }
        i += 2;
      } else if (c == '\'' || c == '"') {  // a quoted value ends at its quote before a blank
        for (++i; i < content.size() && content[i] != '\n'; ++i)
          if (content[i] == c && (i + 1 == content.size() || std::isspace(static_cast<unsigned char>(content[i + 1])))) {
            ++i;
            break;
          }
      } else {
        while (i < content.size() && !std::isspace(static_cast<unsigned char>(content[i]))) ++i;
      }
    }
  }
  return 0;
}

std::string not_a_number(const std::string &name, const std::string &content, const gemmi::cif::Item &loop,
                         size_t row, size_t column) {
  const size_t width = loop.loop.tags.size();
  const std::string &raw = loop.loop.values[row * width + column];
  const int line = loop_value_line(content, loop, row * width + column);
  const std::string value = raw.size() > 40 ? raw.substr(0, 40) + "..." : raw;
  return refusal(name + (line > 0 ? ", line " + std::to_string(line) : "") + ": the value \"" + value + "\" of " +
                 loop.loop.tags[column] + " is not a number");
}

const gemmi::cif::Item *loop_item(const gemmi::cif::Block &block, const std::string &tag) {
  for (const gemmi::cif::Item &item : block.items)
    if (item.type == gemmi::cif::ItemType::Loop && item.loop.find_tag(tag) >= 0) return &item;
  return nullptr;
}

namespace {

constexpr long MAX_INDEX = 100000;  // far beyond any measured reflection

// A Miller index as the file writes it: a whole number of at most MAX_INDEX.
bool to_index(const std::string &raw, int *index) {
  long v;
  if (!read_integer(gemmi::cif::as_string(raw), -MAX_INDEX, MAX_INDEX, &v)) return false;
  *index = static_cast<int>(v);
  return true;
}

}  // namespace

std::string read_reflection_rows(const gemmi::cif::Item &item, const ReflectionColumns &columns,
                                 const std::string &name, const std::string &content, const std::string &where,
                                 ZoneData *data) {
  const gemmi::cif::Loop &loop = item.loop;
  const size_t value = static_cast<size_t>(columns.value), sigma = static_cast<size_t>(columns.sigma);
  for (size_t row = 0; row < loop.length(); ++row) {
    if (row % 4096 == 0) leave_if_asked();
    const std::string reflection = where + ", reflection " + std::to_string(row + 1) + ": ";
    int index[3];
    if (!to_index(loop.val(row, static_cast<size_t>(columns.h)), &index[0]) ||
        !to_index(loop.val(row, static_cast<size_t>(columns.k)), &index[1]) ||
        !to_index(loop.val(row, static_cast<size_t>(columns.l)), &index[2]))
      return refusal(reflection + "an index that is not a whole number up to 100000");
    // Only ? and . mean unmeasured: anything else that is no number (a decimal comma, nan) is refused.
    double v = 0, s = 0;
    const CifValue read_value = cif_value(loop.val(row, value), &v);
    const CifValue read_sigma = cif_value(loop.val(row, sigma), &s);
    if (read_value == CifValue::BAD) return not_a_number(name, content, item, row, value);
    if (read_sigma == CifValue::BAD) return not_a_number(name, content, item, row, sigma);
    if (read_value == CifValue::UNKNOWN || read_sigma == CifValue::UNKNOWN) continue;  // not measured
    if (!(std::fabs(v) <= MAX_VALUE && s <= MAX_VALUE)) return refusal(reflection + "a value beyond 1e20");
    if (!data->intensities && v < 0) return refusal(reflection + "an amplitude below zero");
    if (s < 0)
      ++data->negative_sigmas;
    else
      data->observations.push_back(Observation{index[0], index[1], index[2], v, s});
  }
  return "";
}
