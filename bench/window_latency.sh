#!/usr/bin/env bash
# What a user of the window waits for, timed from outside on a private Xvfb: the first map after launch
# on a fresh HOME (no wisdom), median of RUNS launches; then, on a HOME with the grid's wisdom, CLICKS
# sign clicks on one circle (left and right in turn), each from the press to the first picture that
# shows the circle's new colour and the new map.
# Usage: bench/window_latency.sh WINDOW_LATENCY TAVELIN FILE.in [X Y]
#   X Y: the circle to click, in window pixels from the top left (default: the 16 18 reflection of
#   tests/data/p2_g256.in at 1920 x 1080). SIZE=1920x1080, RUNS=5, CLICKS=20 by default.
set -euo pipefail
tool="$(realpath "$1")"
binary="$(realpath "$2")"
input="$(realpath "$3")"
click_x="${4:-486}"
click_y="${5:-608}"
size="${SIZE:-1920x1080}"
runs="${RUNS:-5}"
clicks="${CLICKS:-20}"
work="$(mktemp -d)"
display=""
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
cd "$work"

times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/fresh" && mkdir "$work/fresh"
  times+=("$(HOME="$work/fresh" "$tool" "$binary" "$input" | awk '/^first_map_s/ { print $2 }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "$(basename "$input") at $size: first map after ${median} s on a fresh HOME (median of $runs; runs: ${times[*]})"

# The wisdom for the clicks' HOME: the program learns it in the background within a minute.
mkdir -p "$work/warm"
HOME="$work/warm" "$binary" "$input" > /dev/null 2>&1 &
learner=$!
for _ in $(seq 120); do [ -s "$work/warm/.FFTW_wisdom" ] && break; sleep 0.5; done
kill "$learner" 2> /dev/null; wait "$learner" 2> /dev/null || true
HOME="$work/warm" "$tool" --click "$click_x" "$click_y" --clicks "$clicks" "$binary" "$input" |
  awk -v name="$(basename "$input")" -v size="$size" '
    /^click_ms/ { all = all " " $2 }
    /^click_median_ms/ { printf "%s at %s: sign click on screen after %s ms (median), %s ms (longest); clicks:%s\n", name, size, $2, $4, all }'
