// The command line of tavelin-serve: each option with its value, checked before the server starts.
#include "serve/options.h"
#include <cstdlib>  // for std::strtol

namespace {

// A whole number from lo to hi, written plainly.
bool whole(const std::string &text, long lo, long hi, long *value) {
  // At most nine digits, so strtol cannot overflow a long; no sign or spaces pass, but leading
  // zeros do: "0080" is 80.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::strtol(text.c_str(), nullptr, 10);
  // *value is written even when it is out of range.
  return *value >= lo && *value <= hi;
}

}  // namespace

std::string serve_usage(const char *program) {
  return std::string("Usage: ") + program +
         " [--listen ADDR:PORT] [--data DIR] [--max-sessions N] [--token T] [--idle-minutes N]\n";
}

bool parse_serve_options(int argc, const char *const *argv, ServeOptions *o, std::string *error) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Every argument is read as a name followed by its value, so one left alone at the end is an
    // error; a repeated option keeps its last value.
    if (i + 1 >= argc) {
      *error = name.rfind("--", 0) == 0 ? "The option " + name + " needs a value." : "Unknown argument \"" + name + "\".";
      return false;
    }
    const std::string value = argv[++i];
    long n = 0;
    if (name == "--listen") {
      // The last colon splits, so "[::1]:8080" gives "[::1]" and port 8080; an empty address
      // (colon first) is refused.
      const size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0 || !whole(value.substr(colon + 1), 0, 65535, &n)) {
        *error = "--listen takes ADDR:PORT with a port from 0 (any free one) to 65535, not \"" + value + "\".";
        return false;
      }
      o->address = value.substr(0, colon);
      // Brackets around an IPv6 address are dropped: "[::1]" becomes "::1"; "[]" is kept as it is.
      if (o->address.size() > 2 && o->address.front() == '[' && o->address.back() == ']')
        o->address = o->address.substr(1, o->address.size() - 2);
      o->port = static_cast<unsigned short>(n);
    } else if (name == "--data") {
      o->data = value;
    } else if (name == "--max-sessions") {
      if (!whole(value, 1, 1000, &n)) {
        *error = "--max-sessions takes a whole number from 1 to 1000, not \"" + value + "\".";
        return false;
      }
      o->max_sessions = static_cast<int>(n);
    } else if (name == "--token") {
      bool plain = value.size() >= 8 && value.size() <= 128;
      for (char c : value)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
      if (!plain) {
        *error = "--token takes 8 to 128 letters, digits, '-' or '_'.";
        return false;
      }
      o->token = value;
    } else if (name == "--idle-minutes") {
      if (!whole(value, 1, 24 * 60, &n)) {
        *error = "--idle-minutes takes a whole number from 1 to 1440, not \"" + value + "\".";
        return false;
      }
      // Minutes become seconds: the most, 1440, gives 86400.
      o->idle_seconds = n * 60;
    } else {
      *error = "Unknown option \"" + name + "\".";
      return false;
    }
  }
  return true;
}
