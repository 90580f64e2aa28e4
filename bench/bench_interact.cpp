// Benchmarks of interaction: a sign click on the lattice panel, non-stop permutation runs, and the ranking of a run.
#include <benchmark/benchmark.h>  // for BENCHMARK, benchmark::State, benchmark::Counter
#include <cmath>                  // for fabs
#include <csignal>                // for kill, SIGTERM
#include <cstdlib>                // for setenv, unsetenv
#include <cstring>                // for memcpy
#include <sys/wait.h>             // for waitpid
#include <unistd.h>               // for fork, execlp, pipe, read
#include <string>                 // for std::string
#include "bench_setup.h"          // for setup_bench_state, bench_input, BenchInput
#include "core/state.h"           // for refl, nof_refl_unique, NOF_PERMUTED, permuted, MAX_REFL
#include "display/gl/gl.h"        // for gl_script_text, LEFTMOUSE, RIGHTMOUSE
#include "interact/signs.h"       // for lattice_press
#include "permute/permute.h"      // for show_perm
#include "permute/ranking.h"      // for rank_run

// The table as set up, put back after each benchmark so that the next one starts from it.
static Reflection saved[MAX_REFL];
static void save_table() { std::memcpy(saved, refl, sizeof saved); }
static void restore_table() { std::memcpy(refl, saved, sizeof saved); }

// The n strongest reflections as read, strongest first, into permuted.
static void choose_strongest(int n) {
  NOF_PERMUTED = 0;
  for (int c = 0; c < n; ++c) {
    int best = -1;
    for (int i = 0; i < nof_refl_unique; ++i) {
      bool taken = false;
      for (int j = 0; j < NOF_PERMUTED; ++j) taken = taken || permuted[j] == i;
      if (!taken && (best < 0 || std::fabs(refl[i].F) > std::fabs(refl[best].F))) best = i;
    }
    permuted[NOF_PERMUTED++] = best;
  }
}

// Click-to-map: the press at the strongest reflection's circle, as the event loop hands it on,
// alternately (+) and (-), so that every press changes the map.
static void BM_sign_click(benchmark::State &state) {
  save_table();
  choose_strongest(1);
  const Reflection &r = refl[permuted[0]];
  int x = static_cast<int>(r.x_star * scale_trans + Xtrans);
  int y = static_cast<int>(r.y_star * scale_trans + Ytrans);
  bool plus = true;
  for (auto _ : state) {
    lattice_press(plus ? LEFTMOUSE : RIGHTMOUSE, x, y);
    plus = !plus;
  }
  state.counters["grid_x"] = grid_x;
  restore_table();
}
BENCHMARK(BM_sign_click)->Unit(benchmark::kMillisecond);

// A non-stop run (key M) through all 2^N combinations of the N strongest reflections, every map drawn
// and every message shown. It runs on the small example at its default grid, whatever data set the
// program was given (on a fine grid 4096 maps take minutes); the given set-up is made again after.
static void BM_permutation_run(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  int combinations = 1 << n;
  BenchInput example;
  example.reflections = TAVELIN_SOURCE_DIR "/examples/p2.in";
  setup_bench_state(example);
  save_table();
  for (auto _ : state) {
    state.PauseTiming();
    restore_table();
    choose_strongest(n);
    // M chooses the non-stop run; then one idle poll point per map.
    gl_script_text("key MKEY\nwait " + std::to_string(combinations + 10) + "\n");
    state.ResumeTiming();
    show_perm();
  }
  state.counters["combinations"] = combinations;
  state.counters["grid_x"] = grid_x;
  state.counters["maps_per_second"] =
      benchmark::Counter(static_cast<double>(combinations), benchmark::Counter::kIsIterationInvariantRate);
  setup_bench_state(bench_input);
}
BENCHMARK(BM_permutation_run)->Arg(10)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);

// The ranking of a run of the N strongest reflections of the given data set, nothing else signed: every
// combination extended, refined and scored on two threads (rank_run, as at the end of a run), by the clock.
static void BM_rank_run(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  save_table();
  for (int r = 0; r < nof_refl; ++r) refl[r].phased = 0;
  choose_strongest(n);
  for (auto _ : state) rank_run(1 << n);
  state.counters["combinations"] = 1 << n;
  restore_table();
}
BENCHMARK(BM_rank_run)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// O, one by one best first, on the N strongest reflections of the given data set, nothing else signed: the
// map of every class leader computed with its figures (not drawn), the ranking, the first map drawn, then
// ESC at its prompt (which writes ranking.out_N, as after every run), by the clock: what a user waits for.
static void BM_ranked_examination(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  save_table();
  for (auto _ : state) {
    state.PauseTiming();
    restore_table();
    for (int r = 0; r < nof_refl; ++r) refl[r].phased = 0;
    choose_strongest(n);
    gl_script_text("key OKEY\nkey ESCKEY\n");
    state.ResumeTiming();
    show_perm();
  }
  state.counters["combinations"] = 1 << n;
  state.counters["grid_x"] = grid_x;
  restore_table();
}
BENCHMARK(BM_ranked_examination)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A private X server for the window benchmark: its display name, or "" when Xvfb cannot be started.
static pid_t xvfb_pid = -1;
static std::string start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  xvfb_pid = fork();
  if (xvfb_pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (xvfb_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}
static void stop_xvfb() {
  if (xvfb_pid <= 0) return;
  kill(xvfb_pid, SIGTERM);
  waitpid(xvfb_pid, nullptr, 0);
  xvfb_pid = -1;
}

// The same non-stop run in a real window (a 1280 x 1024 Xvfb screen): every map is computed and drawn
// into the framebuffer, and the window shows it at the display's rate; to be set against
// BM_permutation_run of the same N.
static void BM_permutation_run_window(benchmark::State &state) {
  const std::string display = start_xvfb();
  if (display.empty()) {
    stop_xvfb();
    state.SkipWithError("Xvfb is needed for the window benchmark");
    return;
  }
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("TAVELIN_HEADLESS");
  unsetenv("TAVELIN_SCRIPT");
  unsetenv("SDL_VIDEODRIVER");
  int n = static_cast<int>(state.range(0));
  int combinations = 1 << n;
  BenchInput example;
  example.reflections = TAVELIN_SOURCE_DIR "/examples/p2.in";
  setup_bench_state(example, true);
  save_table();
  for (auto _ : state) {
    state.PauseTiming();
    restore_table();
    choose_strongest(n);
    gl_script_text("key MKEY\nwait " + std::to_string(combinations + 10) + "\n");
    state.ResumeTiming();
    show_perm();
    gl_wait_input(0);  // the last map shown
  }
  state.counters["combinations"] = combinations;
  state.counters["maps_per_second"] =
      benchmark::Counter(static_cast<double>(combinations), benchmark::Counter::kIsIterationInvariantRate);
  setup_bench_state(bench_input);  // closes the window
  stop_xvfb();
}
BENCHMARK(BM_permutation_run_window)->Arg(10)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);
