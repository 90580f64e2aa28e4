#!/usr/bin/env bash
# Installs, on Debian 12, the packages Tavelin's Machine needs: `run` (the default) what building and running
# the program needs; `test` that and what the tests, benchmarks and fuzzers need.
# Idempotent: runs apt-get update and install only when a package is missing.
set -euo pipefail

# Building and running.
run_packages=(
  cmake g++ make pkg-config
  sfftw-dev
  libccp4-dev libccp4-data
  gemmi-dev tao-pegtl-dev libstb-dev
  libsdl2-dev libsdl2-ttf-dev xfonts-base
  libpng-dev
  libcairo2-dev fonts-urw-base35
  libboost-dev
)
# Tests, benchmarks and fuzzers, on top of those.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps imagemagick libxtst-dev libxdamage-dev
  ghostscript libxml2-utils
  chromium
  clang libclang-rt-14-dev lld
  ccache
)

case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "Usage: $0 [run | test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
