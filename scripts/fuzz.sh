#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer, UndefinedBehaviorSanitizer) in build/fuzz and
# runs each fuzz/fuzz_*.cpp target for a fixed time, as many at a time as there are cores, on a copy of its
# seed corpus fuzz/corpus/<name>/, with fuzz/<name>.dict as its dictionary where there is one. Fails when any
# target finds a crash, a leak, a sanitizer report or a time-out; the finding is left in build/fuzz/run/<name>/.
# FUZZ_SECONDS sets the time per target: 60 by default, for a campaign run by hand; scripts/test.sh gives
# each target 5. FUZZ_TREE names a build tree, configured with TAVELIN_FUZZ=ON and built, to take the
# targets from instead (scripts/test.sh passes its sanitizer tree, which builds them beside the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
targets=(fuzz/fuzz_*.cpp)
seconds="${FUZZ_SECONDS:-60}"

tree="${FUZZ_TREE:-$top/build/fuzz}"
if [ -z "${FUZZ_TREE:-}" ]; then
  launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  fi
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTAVELIN_FUZZ=ON \
        -DTAVELIN_TESTS=OFF -DTAVELIN_BENCH=OFF "${launcher[@]}" > /dev/null
  cmake --build "$tree" -j"$(nproc)" --target fuzzers
fi

# One target: runs it on a copy of its seeds; its status (0 or 1) and log are left in its work folder.
fuzz_target() {
  local name="$1" work="$top/build/fuzz/run/$1"
  rm -rf "$work" && mkdir -p "$work/corpus"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/corpus/"; fi
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1
                 -artifact_prefix="$work/")
  if [ -f "fuzz/$name.dict" ]; then options+=(-dict="$top/fuzz/$name.dict"); fi
  local status=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$tree/fuzz/$name" "${options[@]}" "$work/corpus" > "$work/log.txt" 2>&1) || status=1
  echo "$status" > "$work/status"
}

# As many targets at a time as there are cores (each fuzzes on one).
names=()
for source in "${targets[@]}"; do
  names+=("$(basename "$source" .cpp)")
  fuzz_target "${names[-1]}" &
  while [ "$(jobs -r | wc -l)" -ge "$(nproc)" ]; do wait -n; done
done
wait

failed=0
for name in "${names[@]}"; do
  work="$top/build/fuzz/run/$name"
  if [ "$(cat "$work/status" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $name ran ${seconds}s without a finding ($(grep -o 'stat::number_of_executed_units: *[0-9]*' \
          "$work/log.txt" | grep -o '[0-9]*$') inputs)"
  else
    echo "fuzz: $name FOUND A PROBLEM; the input and log are in $work:"
    grep -E 'ERROR|SUMMARY|artifact|Test unit written' "$work/log.txt" | head -20 || tail -30 "$work/log.txt"
    failed=1
  fi
done
exit "$failed"
