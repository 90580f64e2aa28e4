#!/usr/bin/env bash
# The test command: installs what is missing (the run and test sets), builds, and runs every test twice: in a
# plain build, then in one with AddressSanitizer and UndefinedBehaviorSanitizer (both share one FFTW wisdom
# file for the tests); then one session of the program under ThreadSanitizer; then each fuzzer briefly
# (scripts/fuzz.sh, FUZZ_SECONDS per target, 10 here).
# Every stage runs even when an earlier one fails (a test stage needs its own build); at the end a table
# gives each stage's time and result, and the status is 1 when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
jobs=$(nproc)
home="$top/build/test-home"
export FUZZ_SECONDS="${FUZZ_SECONDS:-10}"

# Compiles go through ccache where it is installed (the test set installs it), so a second run is quick.
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$top"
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

# The test code (not the program) with less optimisation and line tables only: a good third quicker to
# build, and the tests run as fast (tests/CMakeLists.txt).
build_plain() {
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_WERROR=ON -DTAVELIN_TESTS=ON \
        -DTAVELIN_BENCH=ON -DTAVELIN_TEST_HOME="$home" -DTAVELIN_TEST_SHARDS=$shards \
        -DTAVELIN_TEST_COMPILE_OPTIONS="-O1;-g1" "${launcher[@]}" > /dev/null &&
    cmake --build build/release -j"$jobs"
}
test_plain() { (cd build/release && ctest --output-on-failure -j"$jobs"); }

# Unoptimised: with the sanitizers, -O1 doubles the compile time and saves less than that in the tests.
# Built by clang where it is (the test set installs it for the fuzzers): it compiles this tree in half the
# time gcc takes, and a second compiler's warnings come with it.
build_sanitized() {
  local compiler=()
  if command -v clang++ > /dev/null; then compiler=(-DCMAKE_CXX_COMPILER=clang++); fi
  cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTAVELIN_SANITIZE=ON -DTAVELIN_BENCH=OFF -DTAVELIN_WERROR=ON \
        -DTAVELIN_TEST_HOME="$home" -DTAVELIN_TEST_SHARDS=$shards -DTAVELIN_TEST_COMPILE_OPTIONS=-g1 \
        "${compiler[@]}" "${launcher[@]}" > /dev/null &&
    cmake --build build/asan -j"$jobs"
}
# A sanitizer report ends a process with status 23, which no test expects (the program's own is 1).
# Left out: the window tests at several screen sizes (the headless layout tests draw the same at every size),
# the picture comparison at grid 1024 (as at grid 256, only larger) and the rankings of twelve reflections
# (the same code as those of ten, on four times the combinations): together they took half the run's time.
test_sanitized() {
  local left_out=('Screens/*' 'DataSets/ThreadsDrawAlike.SnapshotsAndPagesAreTheSame/p2_g1024'
                  '*/RankedData.TrueSignsRankFirst/*_12' '*/RankedExample.TrueSignsOfTheStrongestRankFirst/*_12')
  (cd build/asan && ASAN_OPTIONS=exitcode=23 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0 \
     UBSAN_OPTIONS=print_stacktrace=1:exitcode=23 GTEST_FILTER="-$(IFS=:; echo "${left_out[*]}")" \
     ctest --output-on-failure -j"$jobs")
}

stage install bash scripts/install-deps.sh test || true
if stage "plain build" build_plain; then stage "plain tests" test_plain; else skipped "plain tests" "no build"; fi
if stage "sanitizer build" build_sanitized; then
  stage "sanitizer tests" test_sanitized
else
  skipped "sanitizer tests" "no build"
fi
# ThreadSanitizer: the program alone, built by clang where it is, and one headless session of the demo
# script that runs every thread the program has: the FFTW plan learnt in the background on a fresh HOME,
# the map contoured by two threads, the extension workers of a ranked permutation run and of the figure of
# the signs on the screen, and the PDF and SVG pages made side by side.
build_thread() {
  local compiler=()
  if command -v clang++ > /dev/null; then compiler=(-DCMAKE_CXX_COMPILER=clang++); fi
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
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
stage fuzzers bash scripts/fuzz.sh

echo
echo "=== Summary (seconds per stage)"
printf '%s\n' "${results[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All stages passed in $((SECONDS / 60)) min $((SECONDS % 60)) s."
