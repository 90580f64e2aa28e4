// Names from a client turned into files only through a folder's own listing.
#pragma once
#include <cstdint>  // for uintmax_t
#include <string>   // for std::string
#include <vector>   // for std::vector

struct FolderEntry {
  std::string name;
  uintmax_t size = 0;
};

// The regular files directly in folder (not links, not folders), sorted by name; names beginning with '.'
// (the program's files while they are written) are left out.
std::vector<FolderEntry> list_folder(const std::string &folder);
// The data files among them: names ending in .in, .mtz, .hkl or .cif, any case.
std::vector<FolderEntry> list_data_files(const std::string &folder);
bool is_data_name(const std::string &name);
// True when name is exactly the name of one of the entries.
bool listed(const std::vector<FolderEntry> &entries, const std::string &name);

// Decodes %XX and '+' of a query value; false for a broken escape.
bool percent_decode(const std::string &text, std::string *out);
// The value of key in a query string "a=1&b=2" (decoded); false when it is missing or broken.
bool query_value(const std::string &query, const std::string &key, std::string *value);
// A name fit to give a file the user uploads: 1 to 100 letters, digits, '.', '-', '_', not beginning
// with '.', a data name.
bool upload_name_ok(const std::string &name);
// The text as a JSON string, quotes included.
std::string json_string(const std::string &text);
// The text with &, <, >, " written as entities.
std::string html_escape(const std::string &text);
