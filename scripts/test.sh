#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Both share one FFTW wisdom file for the tests.
# Then the fuzzers run for a fixed time each (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
top="$PWD"
home="$PWD/build/test-home"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_WERROR=ON -DTAVELIN_TEST_HOME="$home" > /dev/null
cmake --build build/release -j"$jobs"
(cd build/release && ctest --output-on-failure -j"$jobs")

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTAVELIN_SANITIZE=ON -DTAVELIN_BENCH=OFF -DTAVELIN_WERROR=ON \
      -DTAVELIN_TEST_HOME="$home" > /dev/null
cmake --build build/asan -j"$jobs"
# A sanitizer report ends a process with status 23, which no test expects (the program's own is 1).
(cd build/asan && ASAN_OPTIONS=exitcode=23 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
   UBSAN_OPTIONS=print_stacktrace=1:exitcode=23 ctest --output-on-failure -j"$jobs")

bash scripts/fuzz.sh
