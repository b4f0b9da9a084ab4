#!/usr/bin/env bash
# Installs the Debian packages the project needs, or says the one line to run.
# Usage: tools/deps.sh build|test
set -euo pipefail

build_packages=(build-essential cmake pkg-config libsdl2-dev libstb-dev libpng-dev)
test_packages=(googletest libgtest-dev xvfb xauth xdotool x11-utils imagemagick netpbm python3 python3-pil
               clang libclang-rt-14-dev time hyperfine jq libpng-tools)

packages=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
