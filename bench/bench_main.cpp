// The benchmark program: tavelin_bench REFLECTIONS [SIGNS] LEVELS DETAIL [Google Benchmark options].
#include <benchmark/benchmark.h>  // for Initialize, RunSpecifiedBenchmarks, AddCustomContext
#include <unistd.h>               // for dup, dup2, chdir
#include <cstdio>                 // for printf, fflush
#include <cstdlib>                // for strtol, strtod, mkdtemp, getenv, atexit
#include <ext/stdio_filebuf.h>    // for __gnu_cxx::stdio_filebuf, a stream on the saved standard output
#include <filesystem>             // for std::filesystem::absolute, remove_all
#include <iostream>               // for std::cerr, std::ostream
#include <string>                 // for std::string, std::to_string
#include <vector>                 // for std::vector
#include "bench_setup.h"  // for bench_input, setup_bench_state
#include "core/state.h"   // for grid_x, grid_y

static int usage(const char *program) {
  std::fprintf(stderr,
               "usage: %s REFLECTIONS [SIGNS] LEVELS DETAIL [--benchmark_...]\n"
               "  LEVELS: contour levels of a signed map, 3..40; DETAIL: grid sampling factor, at least 4\n",
               program);
  return 1;
}

static bool parse_int(const char *s, int *value) {
  char *end;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < -100000 || v > 100000) return false;
  *value = (int)v;
  return true;
}

static bool parse_float(const char *s, float *value) {
  char *end;
  const double v = std::strtod(s, &end);
  if (end == s || *end != '\0' || !(v > -1e6 && v < 1e6)) return false;
  *value = (float)v;
  return true;
}

// The program writes its files (ranking.out_N after every run, pages) into the working directory: the
// benchmarks run in a new one in the temporary folder (TMPDIR, else /tmp), removed at the end.
static bool work_in_temporary_directory() {
  static std::string dir;
  const char *tmp = std::getenv("TMPDIR");
  dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavelin_bench.XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) return false;
  std::atexit([] { std::filesystem::remove_all(dir); });
  return true;
}

int main(int argc, char **argv) {
  // The program's own messages go to standard error, so that standard output holds only results.
  std::fflush(stdout);
  const int results_fd = dup(1);
  if (results_fd < 0 || dup2(2, 1) < 0) return 1;
  __gnu_cxx::stdio_filebuf<char> results_buf(results_fd, std::ios::out);
  std::ostream results(&results_buf);

  benchmark::Initialize(&argc, argv);
  std::vector<const char *> words;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "%s: unrecognized option %s\n", argv[0], argv[i]);
      return usage(argv[0]);
    }
    words.push_back(argv[i]);
  }
  if (words.size() != 3 && words.size() != 4) return usage(argv[0]);
  const size_t n = words.size();
  bench_input.reflections = words[0];
  if (n == 4) bench_input.signs = words[1];
  if (!parse_int(words[n - 2], &bench_input.levels) || !parse_float(words[n - 1], &bench_input.detail))
    return usage(argv[0]);

  const std::string reflections = bench_input.reflections, signs = bench_input.signs;
  bench_input.reflections = std::filesystem::absolute(reflections).string();
  if (!signs.empty()) bench_input.signs = std::filesystem::absolute(signs).string();
  if (!work_in_temporary_directory()) {
    std::fprintf(stderr, "%s: cannot make a temporary working directory\n", argv[0]);
    return 1;
  }

  setup_bench_state(bench_input);
  std::fflush(stdout);
  benchmark::AddCustomContext("reflections", reflections);
  benchmark::AddCustomContext("signs", signs.empty() ? "none" : signs);
  benchmark::AddCustomContext("levels", std::to_string(bench_input.levels));
  benchmark::AddCustomContext("detail", std::to_string(bench_input.detail));
  benchmark::AddCustomContext("grid", std::to_string(grid_x) + "x" + std::to_string(grid_y));

  // The library owns its default reporter; only its stream is redirected.
  benchmark::BenchmarkReporter *display = benchmark::CreateDefaultDisplayReporter();
  display->SetOutputStream(&results);
  display->SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(display);
  benchmark::Shutdown();
  results.flush();
  return 0;
}
