#!/usr/bin/env bash
# Time from start to the first map on a fresh HOME (no wisdom): median of RUNS runs of the headless
# program, started with each reflection file given, ended by its script after the first snapshot.
# Usage: bench/first_map.sh TAVELIN_BINARY FILE.in ...   (RUNS=5 by default)
set -euo pipefail
binary="$(realpath "$1")"
shift
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "snapshot first.png" > "$work/script"
for input in "$@"; do
  input="$(realpath "$input")"
  times=()
  for ((i = 0; i < runs; i++)); do
    home="$work/home$i"
    rm -rf "$home" && mkdir -p "$home"
    start=$(date +%s.%N)
    (cd "$work" && HOME="$home" TAVELIN_HEADLESS=1 TAVELIN_SCRIPT="$work/script" "$binary" "$input" > /dev/null || true)
    end=$(date +%s.%N)
    [ -f "$work/first.png" ] || { echo "$input: no first map" >&2; exit 1; }
    rm -f "$work/first.png"
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$(basename "$input"): first map after ${median} s (median of $runs; runs: ${times[*]})"
done
