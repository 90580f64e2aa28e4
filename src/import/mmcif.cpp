// Reflection CIFs, read by gemmi's CIF parser: mmCIF structure factors here, the small-molecule kinds in
// import/journal.cpp; the numbers of the chosen block checked.
#include "import/mmcif.h"
#include <cmath>               // for isnan, floor
#include <exception>           // for std::exception
#include <gemmi/cif.hpp>       // for gemmi::cif::read_memory, gemmi::cif::Document
#include <gemmi/numb.hpp>      // for gemmi::cif::as_number
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name, gemmi::find_spacegroup_by_number
#include <utility>             // for std::move
#include "core/files.h"        // for read_regular_file
#include "import/cif_values.h" // for read_reflection_rows, loop_item
#include "import/journal.h"    // for read_journal_cif

namespace {

// The value columns of the two kinds of data, amplitudes first.
struct Kind {
  const char *value, *sigma;
  bool intensities;
};
const Kind KINDS[] = {{"_refln.F_meas_au", "_refln.F_meas_sigma_au", false},
                      {"_refln.intensity_meas", "_refln.intensity_sigma", true}};

gemmi::cif::Loop *refln_loop(gemmi::cif::Block &block) { return block.find_loop("_refln.index_h").get_loop(); }

// A number of the block's pairs, NaN when it is missing or not a number.
double pair_number(const gemmi::cif::Block &block, const char *tag) {
  const std::string *value = block.find_value(tag);
  return value ? gemmi::cif::as_number(*value) : NAN;
}

}  // namespace

std::string read_mmcif(const std::string &name, ZoneData *data) {
  std::string content, why;
  if (!read_regular_file(name.c_str(), MAX_CIF_BYTES, &content, &why)) return refusal("Can not read " + name + ": " + why);
  gemmi::cif::Document doc;
  try {
    doc = gemmi::cif::read_memory(content.data(), content.size(), name.c_str());
  } catch (const std::exception &e) {
    const std::string what = e.what();
    return refusal(name + " is not a CIF file that can be read (" + what.substr(0, what.find('\n')) + ")");
  }

  // The first block with amplitudes, else the first with intensities.
  gemmi::cif::Block *block = nullptr;
  const Kind *kind = nullptr;
  for (const Kind &k : KINDS)
    for (gemmi::cif::Block &b : doc.blocks)
      if (!block && refln_loop(b) && refln_loop(b)->has_tag(k.value)) {
        block = &b;
        kind = &k;
      }
  if (!block) {
    for (gemmi::cif::Block &b : doc.blocks)
      if (refln_loop(b))
        return refusal(name + " has reflections in block " + b.name +
                       " but neither amplitudes (_refln.F_meas_au) nor intensities (_refln.intensity_meas)");
    bool found = false;
    const std::string problem = read_journal_cif(doc, name, content, data, &found);
    if (found) return problem;
    return refusal(name + " holds no reflections: no block has a _refln loop with indices (_refln.index_h or "
                          "_refln_index_h) or a SHELX reflection file (_shelx_hkl_file)");
  }
  const std::string where = name + ", block " + block->name;
  const gemmi::cif::Loop &loop = *refln_loop(*block);
  const int h = loop.find_tag("_refln.index_h"), k = loop.find_tag("_refln.index_k"),
            l = loop.find_tag("_refln.index_l"), value = loop.find_tag(kind->value),
            sigma = loop.find_tag(kind->sigma);
  if (k < 0 || l < 0) return refusal(where + ": the reflections lack _refln.index_k or _refln.index_l");
  if (sigma < 0) return refusal(where + ": " + kind->value + " has no " + kind->sigma + " beside it");

  double cell[6];
  const char *const cell_tags[6] = {"_cell.length_a",    "_cell.length_b",   "_cell.length_c",
                                    "_cell.angle_alpha", "_cell.angle_beta", "_cell.angle_gamma"};
  for (int i = 0; i < 6; ++i) cell[i] = pair_number(*block, cell_tags[i]);
  for (double v : cell)
    if (std::isnan(v)) return refusal(where + " gives no cell (_cell.length_a ... _cell.angle_gamma)");
  const std::string problem = cell_problem(cell);
  if (!problem.empty()) return refusal(where + ": the cell is impossible: " + problem);
  data->cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);

  // The space group by its name (the angles tell the hexagonal from the rhombohedral axes of an R
  // group), else by its number.
  const gemmi::SpaceGroup *group = nullptr;
  for (const char *tag : {"_symmetry.space_group_name_H-M", "_space_group.name_H-M_alt"}) {
    const std::string *name_value = block->find_value(tag);
    if (!group && name_value)
      group = gemmi::find_spacegroup_by_name(gemmi::cif::as_string(*name_value), cell[3], cell[5]);
  }
  for (const char *tag : {"_symmetry.Int_Tables_number", "_space_group.IT_number"}) {
    const double number = pair_number(*block, tag);
    if (!group && number >= 1 && number <= 230 && number == std::floor(number))
      group = gemmi::find_spacegroup_by_number(static_cast<int>(number));
  }
  if (!group)
    return refusal(where + " names no space group that is known (_symmetry.space_group_name_H-M or "
                           "_symmetry.Int_Tables_number)");
  data->ops = group->operations();
  data->group_name = group->xhm();
  data->intensities = kind->intensities;

  const gemmi::cif::Item &item = *loop_item(*block, "_refln.index_h");
  return read_reflection_rows(item, {h, k, l, value, sigma}, name, content, where, data);
}

std::string convert_mmcif(const std::string &name, const std::string &target, bool (*read_zone)(int *zone),
                          const ResolutionRange &limits) {
  return convert_data_file(read_mmcif, name, target, read_zone, limits);
}

void do_cif(const char *name, const char *target, const char *kind, const ResolutionRange &limits) {
  run_conversion(kind, read_mmcif, name, target, limits);
}
