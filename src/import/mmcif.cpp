// Reflection CIFs, read by gemmi's CIF parser: mmCIF structure factors here, the small-molecule kinds in
// import/journal.cpp; the numbers of the chosen block checked.
#include "import/mmcif.h"
#include <gemmi/cif.hpp>       // for gemmi::cif::read_memory, gemmi::cif::Document
#include <gemmi/symmetry.hpp>  // for gemmi::find_spacegroup_by_name
#include "core/files.h"        // for read_regular_file
#include "import/cif_values.h"  // for gemmi_succeeds, block_cell, MMCIF_CELL_TAGS, no_cell, group_of_number,
                                // pair_number, read_reflection_rows, loop_item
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

}  // namespace

std::string read_mmcif(const std::string &name, ZoneData *data) {
  std::string content, why;
  if (!read_regular_file(name.c_str(), MAX_CIF_BYTES, &content, &why)) return refusal("Can not read " + name + ": " + why);
  gemmi::cif::Document doc;
  if (!gemmi_succeeds([&] { doc = gemmi::cif::read_memory(content.data(), content.size(), name.c_str()); }, &why))
    return refusal(name + " is not a CIF file that can be read (" + why + ")");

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
  if (!block_cell(*block, MMCIF_CELL_TAGS, cell)) return refusal(where + no_cell(MMCIF_CELL_TAGS));
  const std::string problem = impossible_cell(where, cell);
  if (!problem.empty()) return problem;
  data->cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);

  // The space group by its name (the angles tell the hexagonal from the rhombohedral axes of an R
  // group), else by its number.
  const gemmi::SpaceGroup *group = nullptr;
  for (const char *tag : {"_symmetry.space_group_name_H-M", "_space_group.name_H-M_alt"}) {
    const std::string *name_value = block->find_value(tag);
    if (!group && name_value)
      group = gemmi::find_spacegroup_by_name(gemmi::cif::as_string(*name_value), cell[3], cell[5]);
  }
  for (const char *tag : {"_symmetry.Int_Tables_number", "_space_group.IT_number"})
    if (!group) group = group_of_number(pair_number(*block, tag));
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
