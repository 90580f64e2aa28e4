// The command line and the reflection file with its checks.
#include "core/reader.h"
#include <cctype>                // for isspace
#include <cerrno>                // for errno, EINTR
#include <cfloat>                // for FLT_MAX
#include <limits>                // for std::numeric_limits
#include <cstdio>                // for printf, snprintf
#include <cstring>               // for strlen, strcmp
#include <strings.h>             // for strcasecmp, strncasecmp
#include <sys/stat.h>            // for stat, S_ISDIR
#include <unistd.h>              // for read, close
#include <utility>               // for swap
#include "core/fail.h"           // for showline, fatal
#include "core/files.h"          // for open_regular, read_open_file
#include "core/numbers.h"        // for read_number
#include "core/reflection_file.h" // for parse_reflection_file
#include "core/state.h"          // for the program-wide variables

namespace {

// A resolution limit from the command line: a whole word that is a finite positive number, else false.
bool read_limit(const char *word, float *limit) {
  float value;
  // The lower bound is the smallest positive float, so zero, negative and non-finite words all
  // fail, and *limit is left untouched on failure.
  if (!read_number(word, std::numeric_limits<float>::denorm_min(), FLT_MAX, &value)) return false;
  *limit = value;
  return true;
}

// Whether the word names an existing file (not a directory).
bool names_file(const char *word) {
  struct stat info;
  // A name that cannot be stat'ed counts as no file; a directory does not count either.
  return stat(word, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool is_mtz_name(const char *arg) {
  const size_t length = std::strlen(arg);
  // The test ignores case: "a.MTZ" passes, and so does ".mtz" itself, at exactly four characters.
  return length >= 4 && strcasecmp(arg + length - 4, ".mtz") == 0;
}

static bool ends_with(const char *arg, const char *ending) {
  const size_t length = std::strlen(arg), n = std::strlen(ending);
  return length >= n && strcasecmp(arg + length - n, ending) == 0;
}

const char *converted_name(const char *arg) {
  // The extensions are checked in a fixed order, so a name matches at most one converted file.
  if (is_mtz_name(arg)) return "from_mtz.in";
  if (ends_with(arg, ".hkl") || ends_with(arg, ".fcf")) return "from_hkl.in";
  if (ends_with(arg, ".cif")) return "from_cif.in";
  return nullptr;
}

bool is_cif_data(const char *name) {
  // A ".cif" name is taken as CIF without opening the file.
  if (ends_with(name, ".cif")) return true;
  if (!ends_with(name, ".hkl") && !ends_with(name, ".fcf")) return false;
  // The first non-blank line, within the first 64 kB.
  const int fd = open_regular(name);
  // An unreadable file is not CIF, so the caller goes on with its name-based handling.
  if (fd < 0) return false;
  char head[65536];
  ssize_t n;
  // A single read, retried only when interrupted; it may return fewer than 64 kB, and only those
  // bytes are inspected.
  do n = read(fd, head, sizeof head);
  while (n < 0 && errno == EINTR);
  close(fd);
  size_t i = 0;
  while (n > 0 && i < static_cast<size_t>(n) && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  // On a failed or empty read n is at most 0, so left is 0 and no prefix below can match.
  const size_t left = n > 0 ? static_cast<size_t>(n) - i : 0;
  const auto begins = [&](const char *word) {
    const size_t w = std::strlen(word);
    return left >= w && strncasecmp(head + i, word, w) == 0;
  };
  // Any leading "#" counts, so a comment line at the start is enough to read the file as CIF.
  return begins("#") || begins("data_") || begins("loop_");
}

static Arguments parse_plain_arguments(int argc, const char *const *argv);

Arguments parse_arguments(int argc, const char *const *argv) {
  std::vector<const char *> plain;
  std::string answers;
  for (int i = 0; i < argc; ++i) {
    // argv[0] is kept as is, even when it reads "--answers"; any later "--answers" takes the next
    // word as its file.
    if (i == 0 || std::strcmp(argv[i], "--answers") != 0) {
      plain.push_back(argv[i]);
      continue;
    }
    // A trailing "--answers", a second one, or an empty file name makes the whole command line a
    // usage error.
    if (i + 1 == argc || !answers.empty() || argv[i + 1][0] == '\0') {
      Arguments args;
      args.usage = true;
      return args;
    }
    answers = argv[++i];
  }
  // The remaining words go on in their original order, so positional meanings are the same as
  // without "--answers".
  Arguments args = parse_plain_arguments(static_cast<int>(plain.size()), plain.data());
  args.answers = answers;
  return args;
}

static Arguments parse_plain_arguments(int argc, const char *const *argv) {
  Arguments args;
  const int n = argc - 1;
  for (int i = 1; i <= n; ++i) {
    // "--help", "-h" or "--version" anywhere wins over every other word.
    args.help = args.help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    args.version = args.version || std::strcmp(argv[i], "--version") == 0;
  }
  if (args.help || args.version) return args;
  // With one word no limits are read; with two, the first is the high limit; with three, the two
  // limits may come in either order. For example, "2.0 20 x.mtz" gives res_low 20 and res_high 2.
  if (n >= 1 && converted_name(argv[n]) && n <= 3) {
    args.convert = true;
    args.convert_file = argv[n];
    bool limits_read = true;
    if (n == 2) limits_read = read_limit(argv[1], &args.res_high);
    if (n == 3) {
      limits_read = read_limit(argv[1], &args.res_low) && read_limit(argv[2], &args.res_high);
      if (args.res_low < args.res_high) std::swap(args.res_low, args.res_high);
    }
    // A bad limit still leaves input set below, but usage makes the caller stop.
    if (!limits_read) {
      args.convert = false;
      args.usage = true;
    }
    args.input = converted_name(argv[n]);
    return args;
  }
  // A phase list after the reflection file: only in the forms that would otherwise be refused,
  // so every form above keeps its meaning.
  const bool word = n >= 1 && (argv[1][0] == 'P' || argv[1][0] == 'p' || argv[1][0] == '2') && !names_file(argv[1]);
  // "data phases" with two words, or "P data phases" with three; dropping the last word leaves the
  // plain forms below.
  if ((n == 2 && !word) || (n == 3 && word)) {
    // A file that needs converting cannot be combined with a phase list.
    if (converted_name(argv[n - 1])) {
      args.usage = true;
      return args;
    }
    args.with_phases = true;
    args.phases = argv[n];
    --argc;
  }
  if (argc > 3) {
    args.usage = true;
    return args;
  }
  // After the phase list is dropped, three words mean a mode word plus the file; only a first
  // letter P, p or 2 is accepted.
  if (argc == 3) {
    const char first = argv[1][0];
    if (first == 'P' || first == 'p')
      args.patt_stupid = 1;
    else if (first == '2')
      args.two_patt = 1;
    else
      args.usage = true;
  }
  args.default_input = argc <= 1;
  // With no words the default file is read; otherwise the last remaining word names the reflection
  // file.
  args.input = args.default_input ? "tavelin.in" : argv[argc - 1];
  return args;
}

void print_usage(const char *program) {
  std::printf("Usage : %s [[Patterson]  | [2]] <ASCII file>   ,or\n", program);
  std::printf("        %s [low res] [high res]  <mtz file>\n", program);
}

void print_version() { std::printf("Tavelin's Machine %s\n", TAVELIN_VERSION); }

void read_reflection_file(const char *name, bool default_name) {
  const int fd = open_regular(name);
  if (fd < 0) fatal(default_name ? "Can't open the tavelin.in file. Aborting." : "Can't open the input file. Aborting.");
  showline(default_name ? "File tavelin.in is present. Reading ..." : "Input file is present.  Reading ...");
  std::string content, why;
  if (!read_open_file(fd, MAX_INPUT_BYTES, &content, &why)) fatal("The input file cannot be read or is larger than 16 MB. Aborting.");

  const ReflectionFileResult result = parse_reflection_file(content.data(), content.size());
  // The notes are shown before any refusal, so warnings from the lines already read come out even
  // when the file is refused.
  for (const std::string &note : result.notes) showline(note.c_str());
  if (!result.ok) {
    // A line number of 0 marks a refusal about the whole file, which has no line to show.
    if (result.line > 0) {
      char message[LINE_SIZE];
      std::snprintf(message, sizeof message, "Line %d: %s", result.line, result.text.c_str());
      showline(message);
    }
    fatal(result.message.c_str());
  }

  char message[LINE_SIZE];
  // These values come from the program state that parse_reflection_file filled in on success.
  std::snprintf(message, sizeof message, "Plane group %2d, a=% 6.2f, b=% 6.2f, gamma=% 6.2f", plane_group, a_real,
                b_real, gamma_degrees);
  showline(message);
  std::snprintf(message, sizeof message, "%d reflections read in.", nof_refl);
  showline(message);
  std::snprintf(message, sizeof message, "<|F|>=% 7.2f, max(|F|)=% 7.2f", average_Fo, max_Fo);
  showline(message);
}
