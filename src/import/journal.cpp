// Small-molecule reflection CIFs: SHELX's .fcf loops and the HKLF text a structure CIF carries, the cell
// and symmetry from the block itself (its operators, else its space-group name or number).
#include "import/journal.h"
#include <cstdlib>             // for abs
#include <exception>           // for std::exception
#include <gemmi/numb.hpp>      // for gemmi::cif::as_number
#include <gemmi/symmetry.hpp>  // for gemmi::parse_triplet, gemmi::find_spacegroup_by_ops, gemmi::split_centering_vectors
#include <set>                 // for std::set
#include <utility>             // for std::pair
#include <vector>              // for std::vector
#include "import/cif_values.h"  // for block_cell, CORE_CELL_TAGS, no_cell, group_of_number, read_reflection_rows,
                                // loop_item
#include "import/shelx.h"      // for read_shelx_instructions, read_shelx_reflections

namespace {

constexpr int MAX_OPERATORS = 192;  // the most a space group has, centring included

constexpr char NO_SYMMETRY[] =
    " gives no symmetry (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz, a space-group name or number)";

// The value columns of the small-molecule names, intensities first: SHELX refines against them, and
// its LIST 3 amplitudes are their square roots.
struct Kind {
  const char *value, *sigma;
  bool intensities;
};
const Kind KINDS[] = {{"_refln_F_squared_meas", "_refln_F_squared_sigma", true},
                      {"_refln_intensity_meas", "_refln_intensity_sigma", true},
                      {"_refln_F_meas", "_refln_F_sigma", false}};

// The block's symmetry: its operators, else its Hermann-Mauguin or Hall name, else its number. *given
// says whether the block names any; "" or the refusal.
std::string block_symmetry(gemmi::cif::Block &block, const std::string &where, const double cell[6],
                           ZoneData *data, bool *given) {
  *given = true;
  for (const char *tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
    const gemmi::cif::Column column = block.find_values(tag);
    if (!column) continue;
    if (column.length() > MAX_OPERATORS) return refusal(where + ": more symmetry operators than any space group has");
    std::vector<gemmi::Op> ops;
    std::set<std::pair<gemmi::Op::Rot, gemmi::Op::Tran>> members;
    for (const std::string &raw : column) {
      const std::string text = gemmi::cif::as_string(raw);
      try {
        ops.push_back(gemmi::parse_triplet(text).wrap());
      } catch (const std::exception &e) {
        return refusal(where + ": the symmetry operator \"" + text + "\" cannot be read (" + e.what() + ")");
      }
      if (std::abs(ops.back().det_rot()) != gemmi::Op::DEN * gemmi::Op::DEN * gemmi::Op::DEN)
        return refusal(where + ": the symmetry operator \"" + text + "\" is not one of a lattice");
      members.insert({ops.back().rot, ops.back().tran});
    }
    for (const gemmi::Op &a : ops)
      for (const gemmi::Op &b : ops) {
        const gemmi::Op c = (a * b).wrap();
        if (!members.count({c.rot, c.tran}))
          return refusal(where + ": the symmetry operators (" + tag + ") do not make a space group (" + a.triplet() +
                         " after " + b.triplet() + " is missing)");
      }
    data->ops = gemmi::split_centering_vectors(ops);
    const gemmi::SpaceGroup *group = gemmi::find_spacegroup_by_ops(data->ops);
    data->group_name = group ? group->xhm() : "of the symmetry operators of " + where;
    return "";
  }
  const gemmi::SpaceGroup *group = nullptr;
  bool named = false;
  for (const char *tag : {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"}) {
    const std::string *value = block.find_value(tag);
    if (!group && value && !gemmi::cif::is_null(*value)) {
      named = true;
      group = gemmi::find_spacegroup_by_name(gemmi::cif::as_string(*value), cell[3], cell[5]);
    }
  }
  for (const char *tag : {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"}) {
    const std::string *value = block.find_value(tag);
    if (!group && value && !gemmi::cif::is_null(*value)) {
      named = true;
      try {
        group = gemmi::find_spacegroup_by_ops(gemmi::symops_from_hall(gemmi::cif::as_string(*value).c_str()));
      } catch (const std::exception &) {
        // not a Hall symbol that can be read: the number may still say it
      }
    }
  }
  for (const char *tag : {"_space_group_IT_number", "_symmetry_Int_Tables_number"}) {
    const std::string *value = block.find_value(tag);
    if (!value || gemmi::cif::is_null(*value)) continue;
    named = true;
    if (!group) group = group_of_number(gemmi::cif::as_number(*value));
  }
  if (!group) {
    *given = named;
    return named ? refusal(where + " names no space group that is known (_space_group_name_H-M_alt, "
                                   "_symmetry_space_group_name_H-M, the Hall symbol or the number)")
                 : "";
  }
  data->ops = group->operations();
  data->group_name = group->xhm();
  return "";
}

// A block with a `_refln_index_h` loop.
std::string read_refln_block(gemmi::cif::Block &block, const std::string &name, const std::string &content,
                             ZoneData *data) {
  const std::string where = name + ", block " + block.name;
  const gemmi::cif::Item &item = *loop_item(block, "_refln_index_h");
  const gemmi::cif::Loop &loop = item.loop;
  const Kind *kind = nullptr;
  for (const Kind &k : KINDS)
    if (!kind && loop.find_tag(k.value) >= 0) kind = &k;
  if (!kind)
    return refusal(name + " has reflections in block " + block.name +
                   " but neither intensities (_refln_F_squared_meas, _refln_intensity_meas) nor amplitudes "
                   "(_refln_F_meas)");
  const int h = loop.find_tag("_refln_index_h"), k = loop.find_tag("_refln_index_k"),
            l = loop.find_tag("_refln_index_l"), value = loop.find_tag(kind->value), sigma = loop.find_tag(kind->sigma);
  if (k < 0 || l < 0) return refusal(where + ": the reflections lack _refln_index_k or _refln_index_l");
  if (sigma < 0) return refusal(where + ": " + kind->value + " has no " + kind->sigma + " beside it");

  double cell[6];
  if (!block_cell(block, CORE_CELL_TAGS, cell)) return refusal(where + no_cell(CORE_CELL_TAGS));
  const std::string problem = impossible_cell(where, cell);
  if (!problem.empty()) return problem;
  data->cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  bool given = false;
  const std::string symmetry = block_symmetry(block, where, cell, data, &given);
  if (!symmetry.empty()) return symmetry;
  if (!given) return refusal(where + NO_SYMMETRY);
  data->intensities = kind->intensities;

  return read_reflection_rows(item, {h, k, l, value, sigma}, name, content, where, data);
}

// A block with `_shelx_hkl_file`: the cell and symmetry of the block, else of its `_shelx_res_file`, whose
// HKLF says what the reflection text holds (HKLF 4, intensities, without it).
std::string read_embedded_block(gemmi::cif::Block &block, const std::string &name, ZoneData *data) {
  const std::string where = name + ", block " + block.name;
  // The text field's first line, the rest of the line of its opening ';', is blank in what SHELX writes.
  std::string hkl = gemmi::cif::as_string(*block.find_value("_shelx_hkl_file"));
  const size_t first_end = hkl.find('\n');
  if (first_end != std::string::npos && hkl.find_first_not_of(" \t\r") >= first_end) hkl.erase(0, first_end + 1);
  const std::string *res_value = block.find_value("_shelx_res_file");
  const bool res = res_value && !gemmi::cif::is_null(*res_value);
  double scale = 1.0;
  data->intensities = true;
  if (res) {
    const std::string problem =
        read_shelx_instructions(where + ", _shelx_res_file", gemmi::cif::as_string(*res_value), data, &scale);
    if (!problem.empty()) return problem;
  }
  double cell[6];
  if (block_cell(block, CORE_CELL_TAGS, cell)) {
    const std::string problem = impossible_cell(where, cell);
    if (!problem.empty()) return problem;
    data->cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  } else if (!res) {
    return refusal(where + no_cell(CORE_CELL_TAGS) + " and no _shelx_res_file to take it from");
  } else {
    cell[3] = data->cell.alpha;
    cell[4] = data->cell.beta;
    cell[5] = data->cell.gamma;
  }
  ZoneData named;
  bool given = false;
  const std::string symmetry = block_symmetry(block, where, cell, &named, &given);
  if (!symmetry.empty()) return symmetry;
  if (given) {
    data->ops = named.ops;
    data->group_name = named.group_name;
  } else if (!res) {
    return refusal(where + NO_SYMMETRY + " and no _shelx_res_file to take it from");
  }
  return read_shelx_reflections(where + ", _shelx_hkl_file", hkl, scale, data);
}

}  // namespace

std::string read_journal_cif(gemmi::cif::Document &doc, const std::string &name, const std::string &content,
                             ZoneData *data, bool *found) {
  *found = true;
  for (gemmi::cif::Block &block : doc.blocks)
    if (loop_item(block, "_refln_index_h")) return read_refln_block(block, name, content, data);
  for (gemmi::cif::Block &block : doc.blocks)
    if (block.find_value("_shelx_hkl_file")) return read_embedded_block(block, name, data);
  *found = false;
  return "";
}
