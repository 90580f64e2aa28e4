// The command line and the reflection file with its checks.
#include "core/reader.h"
#include <cmath>                 // for fabs, isfinite, trunc
#include <cstdio>                // for printf, sscanf, fscanf, snprintf, fopen
#include <cstring>               // for memset, strlen
#include <strings.h>             // for strcasecmp
#include <utility>               // for swap
#include <sys/stat.h>            // for fstat, S_ISDIR
#include "core/fail.h"           // for showline, fatal
#include "core/geometry.h"       // for pi
#include "core/state.h"          // for the program-wide variables

namespace {

// Indices beyond this could overflow the integer arithmetic of the expansion; no grid holds them anyway.
constexpr double max_index = 100000.0;

// A resolution limit from the command line; a word that is not a finite number leaves the default.
void read_limit(const char *word, float *limit) {
  float value;
  if (std::sscanf(word, "%f", &value) == 1 && std::isfinite(value)) *limit = value;
}

bool is_integer_index(float index) {
  const float fraction = index - std::trunc(index);
  return std::fabs(static_cast<double>(fraction)) <= 0.001;
}

}  // namespace

bool is_mtz_name(const char *arg) {
  const size_t length = std::strlen(arg);
  return length >= 4 && strcasecmp(arg + length - 4, ".mtz") == 0;
}

Arguments parse_arguments(int argc, const char *const *argv) {
  Arguments args;
  const int n = argc - 1;
  if (n >= 1 && is_mtz_name(argv[n]) && n <= 3) {
    args.convert_mtz = true;
    args.mtz_file = argv[n];
    if (n == 2) read_limit(argv[1], &args.res_high);
    if (n == 3) {
      read_limit(argv[1], &args.res_low);
      read_limit(argv[2], &args.res_high);
      if (args.res_low < args.res_high) std::swap(args.res_low, args.res_high);
    }
    args.input = "from_mtz.in";
    return args;
  }
  if (argc > 3) {
    args.usage = true;
    return args;
  }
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
  args.input = args.default_input ? "tavelin.in" : argv[argc - 1];
  return args;
}

void print_usage(const char *program) {
  std::printf("Usage : %s [[Patterson]  | [2]] <ASCII file>   ,or\n", program);
  std::printf("        %s [low res] [high res]  <mtz file>\n", program);
}

// A directory opens for reading here but holds no data: it counts as a file that cannot be opened.
FILE *open_input(const char *name) {
  FILE *f = std::fopen(name, "r");
  if (!f) return nullptr;
  struct stat info;
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

void read_reflection_file(const char *name, bool default_name) {
  FILE *f = open_input(name);
  if (!f) fatal(default_name ? "Can't open the tavelin.in file. Aborting." : "Can't open the input file. Aborting.");
  showline(default_name ? "File tavelin.in is present. Reading ..." : "Input file is present.  Reading ...");

  // The header words are skipped unread, so they may be of any length.
  if (std::fscanf(f, "%*s %f %f %f", &a_real, &b_real, &gamma_real) != 3) fatal("First line should be CELL a b gamma");
  long group_number;
  if (std::fscanf(f, "%*s %ld", &group_number) != 1) fatal("Second line should be SYMM group_number");
  if (!std::isfinite(a_real) || !std::isfinite(b_real) || !std::isfinite(gamma_real))
    fatal("Non-finite number in the input file. Aborting.");
  const double a = a_real, b = b_real, gamma = gamma_real;
  if (a <= 0.0 || b <= 0.0) fatal("Negative unit cell dimensions. Aborting.");
  if (gamma < pi || gamma >= 180.0) fatal("The gamma angle must be in degrees.");
  if (group_number < 1 || group_number > 17) fatal("Plane group number should be between 1 and 17.");
  plane_group = static_cast<int>(group_number);
  if (plane_group == 2 && gamma < 90.0) fatal("In p2 the gamma angle should be >=90.0");

  nof_refl = 0;
  average_Fo = 0.0f;
  max_Fo = 0.0f;
  float h, k, F, sigF;
  while (nof_refl < MAX_REFL && std::fscanf(f, "%f %f %f %f", &h, &k, &F, &sigF) == 4) {
    if (!std::isfinite(h) || !std::isfinite(k) || !std::isfinite(F) || !std::isfinite(sigF))
      fatal("Non-finite number in the input file. Aborting.");
    if (!is_integer_index(h) || !is_integer_index(k)) fatal("Non-integer Miller indeces. Aborting.");
    if (std::fabs(static_cast<double>(h)) > max_index || std::fabs(static_cast<double>(k)) > max_index)
      fatal("Miller index too large. Aborting.");
    F = std::fabs(F);
    average_Fo += F;
    if (F > max_Fo) max_Fo = F;
    refl[nof_refl] = Reflection{h, k, F, sigF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    ++nof_refl;
  }
  std::fclose(f);

  // The expanded table and the F(000) record must fit into refl.
  if ((group[plane_group][0] + 1) * nof_refl > MAX_REFL - 1) fatal("Exceeded maximum number of reflections. Aborting.");

  nof_refl_unique = nof_refl;
  average_Fo = average_Fo / nof_refl;  // no reflections: not a number, which passes the next test
  if (static_cast<double>(average_Fo) <= 0.01) fatal("Average |F| is less than 0.01. Aborting.");
  if (static_cast<double>(max_Fo) <= 0.01) fatal("max(|F|) is less than 0.01. Aborting.");

  std::snprintf(line, sizeof line, "Plane group %2d, a=% 6.2f, b=% 6.2f, gamma=% 6.2f", plane_group, a_real, b_real,
                gamma_real);
  showline(line);
  std::snprintf(line, sizeof line, "%d reflections read in.", nof_refl);
  showline(line);
  std::snprintf(line, sizeof line, "<|F|>=% 7.2f, max(|F|)=% 7.2f", average_Fo, max_Fo);
  showline(line);
}
