// Structure files read through gemmi (its small-molecule CIF and its mmCIF readers), then checked.
#include "exercise/structure.h"
#include <cmath>                // for isfinite
#include <cstring>              // for strlen
#include <exception>            // for std::exception
#include <gemmi/cif.hpp>        // for gemmi::cif::read_memory
#include <gemmi/it92.hpp>       // for gemmi::IT92
#include <gemmi/mmcif.hpp>      // for gemmi::make_structure_from_block
#include <gemmi/smcif.hpp>      // for gemmi::make_small_structure_from_block
#include <strings.h>            // for strcasecmp
#include <vector>               // for std::vector
#include "core/files.h"         // for read_regular_file
#include "import/cif_values.h"  // for gemmi_succeeds, block_cell, CORE_CELL_TAGS, no_cell, group_of_number, pair_number
#include "import/zone_file.h"   // for refusal, impossible_cell

namespace {

using Site = gemmi::SmallStructure::Site;

bool ends_with(const std::string &name, const char *ending) {
  const size_t n = std::strlen(ending);
  return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, ending) == 0;
}

// The space group of a small-molecule block: by its Hermann-Mauguin name, else by its symmetry operators,
// else by its number.
const gemmi::SpaceGroup *small_group(gemmi::cif::Block &block, const gemmi::SmallStructure &st) {
  if (const gemmi::SpaceGroup *group = st.find_spacegroup()) return group;
  for (const char *tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
    const gemmi::cif::Column column = block.find_values(tag);
    if (!column) continue;
    std::vector<gemmi::Op> ops;
    try {
      for (const std::string &text : column) ops.push_back(gemmi::parse_triplet(gemmi::cif::as_string(text)).wrap());
    } catch (const std::exception &) {
      continue;  // not operators that can be read
    }
    if (const gemmi::SpaceGroup *group = gemmi::find_spacegroup_by_ops(gemmi::split_centering_vectors(ops)))
      return group;
  }
  for (const char *tag : {"_space_group_IT_number", "_symmetry_Int_Tables_number"})
    if (const gemmi::SpaceGroup *group = group_of_number(pair_number(block, tag))) return group;
  return nullptr;
}

// A small-molecule block: the cell, the group and the sites as the CIF gives them.
std::string small_block(gemmi::cif::Block &block, const std::string &where, Crystal *crystal) {
  double cell[6];
  if (!block_cell(block, CORE_CELL_TAGS, cell)) return refusal(where + no_cell(CORE_CELL_TAGS));
  const std::string problem = impossible_cell(where, cell);
  if (!problem.empty()) return problem;
  crystal->structure = gemmi::make_small_structure_from_block(block);
  crystal->structure.cell.set(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  crystal->group = small_group(block, crystal->structure);
  if (!crystal->group)
    return refusal(where + " names no space group that is known (_space_group_name_H-M_alt, "
                           "_symmetry_space_group_name_H-M, the symmetry operators or the number)");
  return "";
}

// The first model of an mmCIF structure as small-molecule sites: fractional coordinates, U in A^2 along
// a*, b*, c* (mmCIF's U is Cartesian: U_cif = M U M^T with M = N^-1 F, F the fractionalising matrix and N
// the diagonal of a*, b*, c*). Occupancies stay as they are: they are crystallographic there.
std::string from_model(const gemmi::Structure &st, const std::string &where, Crystal *crystal) {
  if (!st.cell.is_crystal()) return refusal(where + " gives no cell");
  const double cell[6] = {st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma};
  const std::string problem = impossible_cell(where, cell);
  if (!problem.empty()) return problem;
  crystal->group = st.find_spacegroup();
  if (!crystal->group) return refusal(where + " names no space group that is known (\"" + st.spacegroup_hm + "\")");
  gemmi::SmallStructure &small = crystal->structure;
  small.cell = gemmi::UnitCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  small.spacegroup_hm = crystal->group->hm;
  gemmi::Mat33 m = small.cell.frac.mat;
  const double reciprocal[3] = {small.cell.ar, small.cell.br, small.cell.cr};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] /= reciprocal[i];
  if (st.models.empty()) return "";
  for (const gemmi::Chain &chain : st.models[0].chains)
    for (const gemmi::Residue &residue : chain.residues)
      for (const gemmi::Atom &atom : residue.atoms) {
        if (small.sites.size() > MAX_CELL_ATOMS) return "";  // parse_structure refuses so many
        Site site;
        site.label = residue.name + residue.seqid.str() + "/" + atom.name;
        site.type_symbol = atom.element == gemmi::El::X ? "" : atom.element.name();
        site.element = atom.element;
        site.fract = small.cell.fractionalize(atom.pos);
        site.occ = atom.occ;
        site.u_iso = atom.b_iso / gemmi::u_to_b();
        if (atom.aniso.nonzero()) site.aniso = gemmi::SMat33<double>{atom.aniso.u11, atom.aniso.u22, atom.aniso.u33,
                                                                    atom.aniso.u12, atom.aniso.u13, atom.aniso.u23}
                                                   .transformed_by<>(m);
        small.sites.push_back(site);
      }
  return "";
}

// "" when every site can scatter, else the refusal that names the first that cannot.
std::string check_sites(const gemmi::SmallStructure &st, const std::string &where) {
  if (st.sites.empty()) return refusal(where + " holds no atom sites");
  bool scatters = false;
  for (const Site &s : st.sites) {
    const std::string site = where + ", atom site " + s.label + ": ";
    if (s.type_symbol.empty())
      return refusal(site + "its element is not given (the type symbol is ? or .)");
    if (s.element == gemmi::El::X || !gemmi::IT92<double>::has(s.element.elem))
      return refusal(site + "no element with scattering factors is known by \"" + s.type_symbol + "\"");
    if (!std::isfinite(s.fract.x) || !std::isfinite(s.fract.y) || !std::isfinite(s.fract.z))
      return refusal(site + "the fractional coordinates are not three numbers");
    if (!(s.occ >= 0.0 && s.occ <= 1.0)) return refusal(site + "the occupancy is not between 0 and 1");
    if (!(std::isfinite(s.u_iso) && s.u_iso >= 0.0)) return refusal(site + "the displacement U (or B) is not a number of 0 or more");
    const gemmi::SMat33<double> &u = s.aniso;
    if (!(std::isfinite(u.u11) && std::isfinite(u.u22) && std::isfinite(u.u33) && std::isfinite(u.u12) &&
          std::isfinite(u.u13) && std::isfinite(u.u23)))
      return refusal(site + "the displacements U_ij are not six numbers");
    // Leading minors: the ellipsoid of a vibration has three positive axes.
    if (u.nonzero() && !(u.u11 > 0 && u.u11 * u.u22 - u.u12 * u.u12 > 0 && u.determinant() > 0))
      return refusal(site + "the displacements U_ij make no ellipsoid (they are not positive definite)");
    scatters = scatters || s.occ > 0.0;
  }
  if (!scatters) return refusal(where + ": every atom site has the occupancy 0, so the structure scatters nothing");
  return "";
}

// gemmi reads whole numbers (atom serials, sequence numbers, disorder groups) without an overflow check,
// which is undefined beyond an int: a value of the block that begins with more than nine digits is named
// here, before either reader sees it ("" when there is none). Coordinates and displacements never come near.
std::string too_long_whole_number(const gemmi::cif::Block &block) {
  const auto too_long = [](const std::string &value) {
    size_t i = value.size() > 0 && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    const size_t first = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    return i - first > 9;
  };
  for (const gemmi::cif::Item &item : block.items) {
    if (item.type == gemmi::cif::ItemType::Pair && too_long(item.pair[1]))
      return "the value \"" + item.pair[1] + "\" of " + item.pair[0];
    if (item.type != gemmi::cif::ItemType::Loop || item.loop.tags.empty()) continue;
    const gemmi::cif::Loop &loop = item.loop;
    for (size_t i = 0; i < loop.values.size(); ++i)
      if (too_long(loop.values[i]))
        return "the value \"" + loop.values[i] + "\" of " + loop.tags[i % loop.tags.size()];
  }
  return "";
}

// The crystal of the first block of doc with atoms, said of where (the file, then the block): "" or the
// refusal. gemmi may throw while it makes the structure.
std::string crystal_of(gemmi::cif::Document &doc, const std::string &name, std::string *where, bool *small,
                       Crystal *crystal) {
  gemmi::cif::Block *block = nullptr;
  for (gemmi::cif::Block &b : doc.blocks) {
    *small = static_cast<bool>(b.find_values("_atom_site_fract_x"));
    if (*small || b.find_values("_atom_site.Cartn_x")) {
      block = &b;
      break;
    }
  }
  if (!block)
    return refusal(name +
                   " holds no atom sites: no block has _atom_site_fract_x (a small-molecule CIF) or "
                   "_atom_site.Cartn_x (mmCIF)");
  *where = name + ", block " + block->name;
  const std::string number = too_long_whole_number(*block);
  if (!number.empty()) return refusal(*where + ": " + number + " is a whole number too large to read");
  return *small ? small_block(*block, *where, crystal)
                : from_model(gemmi::make_structure_from_block(*block), *where, crystal);
}

}  // namespace

std::string parse_structure(const char *data, size_t size, const std::string &name, Crystal *crystal) {
  *crystal = Crystal();
  std::string where = name, problem, why;
  bool small = false;
  const bool read = gemmi_succeeds(
      [&] {
        gemmi::cif::Document doc = gemmi::cif::read_memory(data, size, name.c_str());
        problem = crystal_of(doc, name, &where, &small, crystal);
      },
      &why);
  if (!read) return refusal(name + " is not a structure file that can be read (" + why + ")");
  if (problem.empty()) problem = check_sites(crystal->structure, where);
  if (!problem.empty()) return problem;
  gemmi::SmallStructure &st = crystal->structure;
  st.cell.set_cell_images_from_spacegroup(crystal->group);
  if (st.sites.size() * (st.cell.images.size() + 1) > MAX_CELL_ATOMS)
    return refusal(where + " holds more than " + std::to_string(MAX_CELL_ATOMS) +
                   " atoms in the cell (its sites and their symmetry copies): it is no small structure");
  // A small-molecule CIF gives an atom on a special position its chemical occupancy (1 on a 2-fold axis),
  // and the structure factor sums over every image of it: it counts 1 / (images on the spot) there.
  if (small) st.change_occupancies_to_crystallographic();
  return "";
}

std::string read_structure(const std::string &name, Crystal *crystal) {
  // gemmi's reader of the older PDB format shifts negative residue numbers, which is undefined: the
  // PDB gives every entry as mmCIF too.
  if (ends_with(name, ".pdb") || ends_with(name, ".ent"))
    return refusal(name + " is a PDB file, which this program does not read; take the structure's mmCIF file");
  std::string content, why;
  if (!read_regular_file(name.c_str(), MAX_STRUCTURE_BYTES, &content, &why))
    return refusal("Can not read " + name + ": " + why);
  return parse_structure(content.data(), content.size(), name, crystal);
}
