// Reflections in a small-molecule CIF as journals distribute them: a `_refln_` loop (a SHELX .fcf of LIST 4
// or LIST 3) with the cell and symmetry of its block, or the text of a SHELX reflection file embedded in a
// structure CIF (`_shelx_hkl_file`, with `_shelx_res_file`).
#pragma once
#include <gemmi/cif.hpp>       // for gemmi::cif::Document
#include <string>              // for std::string
#include "import/zone_file.h"  // for ZoneData

// Reads the first block of doc (parsed from content, the file name) with a `_refln_index_h` loop, else the
// first with `_shelx_hkl_file`, into data. *found says whether there was such a block; the result is ""
// or the message that says why its reflections cannot be used.
std::string read_journal_cif(gemmi::cif::Document &doc, const std::string &name, const std::string &content,
                             ZoneData *data, bool *found);
