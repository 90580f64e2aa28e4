#!/usr/bin/env bash
# Installs what building and running need, builds the program, and runs it on the bundled example:
# in a window where a display exists, else headless with the demo script, leaving snapshots.
# Any arguments replace the example file (e.g. scripts/run.sh my_data.in).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh run
# The program alone: the tests and benchmarks need the packages of the test set.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_TESTS=OFF -DTAVELIN_BENCH=OFF > /dev/null
cmake --build build/release -j"$(nproc)" --target tavelin tavelin-serve

if [ $# -gt 0 ]; then
  args=("$@")
else
  args=("$top/examples/p2.in")
fi

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${TAVELIN_HEADLESS:-}" ]; then
  exec "$top/build/release/tavelin" "${args[@]}"
fi

out="$top/build/demo"
rm -rf "$out" && mkdir -p "$out"
cd "$out"
echo "No display: running the demo script headless in $out"
status=0
TAVELIN_HEADLESS=1 TAVELIN_SCRIPT="$top/examples/demo.script" "$top/build/release/tavelin" "${args[@]}" || status=$?
# The used-up script ends the program with ESC, whose status is 1, after its first snapshot; a program
# that stopped before that has said why above.
if [ "$status" -ne 1 ] || [ ! -e 1-patterson.png ]; then
  echo "The demo did not run to its end (status $status)."
  exit 1
fi
if command -v gs > /dev/null; then
  for page in tavelin.ps_*; do
    [ -e "$page" ] && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="$page.png" "$page"
  done
fi
echo
echo "The demo has run. Snapshots and output files are in $out:"
ls "$out"
