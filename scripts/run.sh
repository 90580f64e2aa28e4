#!/usr/bin/env bash
# Installs what is missing, builds, and runs Tavelin's Machine on the bundled example:
# in a window where a display exists, else headless with the demo script, leaving snapshots.
# Any arguments replace the example file (e.g. scripts/run.sh my_data.in).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/release -j"$(nproc)" --target tavelin

if [ $# -gt 0 ]; then
  args=("$@")
else
  args=("$top/examples/p2.in")
fi

if [ -n "${DISPLAY:-}" ] && [ -z "${TAVELIN_HEADLESS:-}" ]; then
  exec "$top/build/release/tavelin" "${args[@]}"
fi

out="$top/build/demo"
rm -rf "$out" && mkdir -p "$out"
cd "$out"
echo "No display: running the demo script headless in $out"
status=0
TAVELIN_HEADLESS=1 TAVELIN_SCRIPT="$top/examples/demo.script" "$top/build/release/tavelin" "${args[@]}" || status=$?
for page in tavelin.ps_*; do
  [ -e "$page" ] && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile="$page.png" "$page"
done
echo
echo "The program ended with status $status (ESC ends it with 1)."
echo "Snapshots and output files are in $out:"
ls "$out"
