// Folder listings, and the few pieces of text a request's query and a page need.
#include "serve/folder.h"
#include <algorithm>     // for std::sort
#include <cstdio>        // for std::snprintf
#include <filesystem>    // for std::filesystem::directory_iterator
#include <system_error>  // for std::error_code

namespace fs = std::filesystem;

// Any error opening or stepping the folder ends the loop quietly: a missing or unreadable folder
// gives an empty list, and a failure midway keeps, sorted, the entries read so far.
std::vector<FolderEntry> list_folder(const std::string &folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind_ec;
    // symlink_status looks at the entry itself, so a link, even to a regular file, is left out; a
    // status that cannot be read counts as not regular.
    if (name.empty() || name[0] == '.' || !fs::is_regular_file(it->symlink_status(kind_ec))) continue;
    std::error_code size_ec;
    const uintmax_t size = it->file_size(size_ec);
    // A file whose size cannot be read is still listed, with size 0.
    entries.push_back({name, size_ec ? 0 : size});
  }
  // Byte order of the names: "B.in" comes before "a.in".
  std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
  return entries;
}

bool is_data_name(const std::string &name) {
  std::string lower;
  // Only ASCII A-Z are lowered, so "X.MTZ" matches ".mtz"; other bytes stay as they are.
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (const char *end : {".in", ".mtz", ".hkl", ".cif"}) {
    const std::string e = end;
    // The name must be longer than the ending: "x.hkl" (5 > 4) counts, a bare ".hkl" does not.
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

std::vector<FolderEntry> list_data_files(const std::string &folder) {
  std::vector<FolderEntry> data;
  for (auto &e : list_folder(folder))
    if (is_data_name(e.name)) data.push_back(e);
  return data;
}

bool listed(const std::vector<FolderEntry> &entries, const std::string &name) {
  for (const auto &e : entries)
    if (e.name == name) return true;
  return false;
}

bool percent_decode(const std::string &text, std::string *out) {
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  // Decoded into a local string so *out is left as it was when an escape is broken.
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      s.push_back(' ');
    } else if (text[i] == '%') {
      // Both hex digits must exist: for "a%4" (size 3) i = 1 and i + 2 = 3, so it fails; "%41" at
      // the end gives 'A' (4 * 16 + 1).
      if (i + 2 >= text.size()) return false;
      const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      s.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      s.push_back(text[i]);
    }
  }
  *out = s;
  return true;
}

bool query_value(const std::string &query, const std::string &key, std::string *value) {
  size_t start = 0;
  // The loop runs while start <= size, so the piece after a trailing '&' and an empty query are
  // still looked at; the first pair whose raw key equals key wins, and a pair without '=' never
  // matches.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.compare(0, eq, key) == 0 && eq == key.size())
      return percent_decode(pair.substr(eq + 1), value);
    start = end + 1;
  }
  return false;
}

bool upload_name_ok(const std::string &name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'))
      return false;
  return is_data_name(name);
}

std::string json_string(const std::string &text) {
  std::string s = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      s += esc;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

std::string html_escape(const std::string &text) {
  std::string s;
  for (char c : text) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}
