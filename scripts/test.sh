#!/usr/bin/env bash
# The test command: installs what is missing (the run and test sets), builds the program, its tests and its
# fuzzers with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then one session of the
# program under ThreadSanitizer; then each fuzzer briefly (scripts/fuzz.sh, FUZZ_SECONDS per target, 5 here).
# Every stage runs even when an earlier one fails (a test stage needs its own build); at the end a table
# gives each stage's time and result, and the status is 1 when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
jobs=$(nproc)
home="$top/build/test-home"
export FUZZ_SECONDS="${FUZZ_SECONDS:-5}"

# Compiles go through ccache where it is installed (the test set installs it), so a second run is quick.
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$top"
  # Builds in another checkout of the same sources (a clean clone per CI run) hit the cache too.
  export CCACHE_NOHASHDIR=1
  # The tests' precompiled header is cached only with these (its time stamps and definitions are checked
  # by the compiler itself).
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

results=()
failed=()
# stage NAME COMMAND...: runs the command as the stage NAME and notes its time and result.
stage() {
  local name="$1" start=$SECONDS result=passed
  shift
  echo "=== $name"
  if ! "$@"; then
    result=FAILED
    failed+=("$name")
  fi
  results+=("$(printf '%-22s %5ds  %s' "$name" $((SECONDS - start)) "$result")")
  [ "$result" = passed ]
}
# skipped NAME WHY: a stage that cannot run.
skipped() {
  results+=("$(printf '%-22s %6s  skipped: %s' "$1" "" "$2")")
  failed+=("$1")
}

# Each test program runs as a few shares of its cases, one process each (tests/CMakeLists.txt).
shards=6

# One tree for every test and fuzzer: AddressSanitizer and UndefinedBehaviorSanitizer on the program, the
# tests, the benchmarks and the libFuzzer targets, unoptimised with line tables (with the sanitizers, -O1
# doubles the compile time and saves less than that in the tests). Built by clang where it is (the test
# set installs it): it compiles this tree in half the time gcc takes, and only clang builds the fuzzers.
# LLVM's linker (also in the test set) links a test program three times as fast as the system's.
clang_linker() {
  if command -v ld.lld > /dev/null; then echo -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld; fi
}
build_sanitized() {
  local compiler=()
  if command -v clang++ > /dev/null; then compiler=(-DCMAKE_CXX_COMPILER=clang++ -DTAVELIN_FUZZ=ON $(clang_linker)); fi
  cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTAVELIN_SANITIZE=ON \
        -DTAVELIN_BENCH=ON -DTAVELIN_WERROR=ON -DTAVELIN_TEST_HOME="$home" -DTAVELIN_TEST_SHARDS=$shards \
        "${compiler[@]}" "${launcher[@]}" > /dev/null &&
    cmake --build build/asan -j"$jobs"
}
# A sanitizer report ends a process with status 23, which no test expects (the program's own is 1).
test_sanitized() {
  (cd build/asan && ASAN_OPTIONS=exitcode=23 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0 \
     UBSAN_OPTIONS=print_stacktrace=1:exitcode=23 ctest --output-on-failure -j"$jobs")
}

stage install bash scripts/install-deps.sh test || true
if stage build build_sanitized; then stage tests test_sanitized; else skipped tests "no build"; fi
# ThreadSanitizer: the program alone, built by clang where it is, and one headless session of the demo
# script that runs every thread the program has: the FFTW plan learnt in the background on a fresh HOME,
# the map contoured by two threads, the extension workers of a ranked permutation run and of the figure of
# the signs on the screen, and the PDF and SVG pages made side by side.
build_thread() {
  local compiler=()
  if command -v clang++ > /dev/null; then compiler=(-DCMAKE_CXX_COMPILER=clang++ $(clang_linker)); fi
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DTAVELIN_TSAN=ON -DTAVELIN_TESTS=OFF -DTAVELIN_BENCH=OFF -DTAVELIN_WERROR=ON \
        "${compiler[@]}" "${launcher[@]}" > /dev/null &&
    cmake --build build/tsan -j"$jobs" --target tavelin
}
# The script ends the program with ESC (status 1); a report makes it 66, and the session must have written
# its pages and its ranking.
test_thread() {
  local dir status=0
  dir="$(mktemp -d)"
  mkdir "$dir/home"
  (cd "$dir" && HOME="$dir/home" TAVELIN_HEADLESS=1 TAVELIN_THREADS=2 TAVELIN_SCRIPT="$top/examples/demo.script" \
     TSAN_OPTIONS="exitcode=66:suppressions=$top/tests/tsan.supp" \
     "$top/build/tsan/tavelin" "$top/examples/p2.in" > session.out 2> session.err) || status=$?
  local result=0
  if [ "$status" -ne 1 ] || grep -q ThreadSanitizer "$dir/session.err"; then
    echo "The session under ThreadSanitizer ended with status $status:"
    cat "$dir/session.err"
    result=1
  fi
  for made in tavelin_1.pdf tavelin_1.svg ranking.out_1; do
    if [ ! -s "$dir/$made" ]; then echo "The session under ThreadSanitizer wrote no $made."; result=1; fi
  done
  rm -rf "$dir"
  return $result
}

if stage "thread build" build_thread; then stage "thread session" test_thread; else skipped "thread session" "no build"; fi
# The fuzzers were built beside the tests (TAVELIN_FUZZ needs clang).
if grep -q '^TAVELIN_FUZZ:BOOL=ON' build/asan/CMakeCache.txt 2> /dev/null; then
  stage fuzzers env FUZZ_TREE="$top/build/asan" bash scripts/fuzz.sh
else
  skipped fuzzers "no clang"
fi

echo
echo "=== Summary (seconds per stage)"
printf '%s\n' "${results[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All stages passed in $((SECONDS / 60)) min $((SECONDS % 60)) s."
