// Values of a CIF reflection loop, and the line a value stands on for the messages that name it.
#include "import/cif_values.h"
#include <cctype>          // for isspace
#include <cmath>           // for isfinite
#include <gemmi/numb.hpp>  // for gemmi::cif::as_number
#include "import/zone_file.h"  // for refusal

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
