// A crystal structure read from a small-molecule CIF or an mmCIF coordinate file: the cell, the space
// group and the atom sites, checked, in the form gemmi computes structure factors from.
#pragma once
#include <cstddef>             // for size_t
#include <gemmi/small.hpp>     // for gemmi::SmallStructure
#include <gemmi/symmetry.hpp>  // for gemmi::SpaceGroup
#include <string>              // for std::string

struct Crystal {
  // The sites of the asymmetric unit with crystallographic occupancies (an atom on a 2-fold axis counts
  // half) and displacements U in A^2 as a small-molecule CIF gives them (U_ij along a*, b*, c*); the cell
  // carries the images of the space group.
  gemmi::SmallStructure structure;
  const gemmi::SpaceGroup *group = nullptr;
};

// Largest structure file read, and most atoms in the cell taken (sites times the images of the group):
// an exercise is a small structure, and its structure factors cost time in proportion to the atoms.
constexpr size_t MAX_STRUCTURE_BYTES = 64u << 20;
constexpr size_t MAX_CELL_ATOMS = 100000;

// Reads the size bytes at data as the structure file name, a CIF: small-molecule (_atom_site_fract_x) or
// mmCIF (_atom_site.Cartn_x), the first block with atoms. Returns "" or the refusal that says why it
// cannot be used.
std::string parse_structure(const char *data, size_t size, const std::string &name, Crystal *crystal);

// Reads the regular file name (at most MAX_STRUCTURE_BYTES) through parse_structure; a name ending in .pdb
// or .ent (any case) is refused unread: the older PDB format is not read.
std::string read_structure(const std::string &name, Crystal *crystal);
