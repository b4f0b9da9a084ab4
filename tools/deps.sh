#!/usr/bin/env bash
# Installs the Debian packages the project needs, or says the one line to run.
# Usage: tools/deps.sh build|test
set -euo pipefail

build_packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev libzstd-dev libpugixml-dev libsimdjson-dev)
# The page (tools/web.sh) is built and driven in Chromium by the tests only:
# emscripten and node-acorn build it, the rest drive it.
test_packages=(googletest libgtest-dev xvfb xauth xdotool x11-utils imagemagick netpbm python3 python3-pil
               clang time hyperfine jq desktop-file-utils dpkg-dev lintian libpng-tools acl e2fsprogs tmux
               appstream zsh fish shared-mime-info libglib2.0-bin tiled zstd
               emscripten node-acorn chromium chromium-driver python3-selenium)

missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

updated=false
install() {
  [ $# -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $updated || apt-get update -q
    updated=true
    apt-get install -y -q --no-install-recommends "$@"
  else
    echo "Missing packages. Run this once, then try again:" >&2
    echo "  sudo apt-get install $*" >&2
    exit 1
  fi
}

packages=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then packages+=("${test_packages[@]}"); fi
mapfile -t missing < <(missing_of "${packages[@]}")
install "${missing[@]}"

# libFuzzer and the sanitizers' runtime ship apart from clang, one package
# for each clang release: the one that matches the clang installed.
if [ "${1:-build}" = test ]; then
  major=$(clang -dumpversion | cut -d. -f1)
  mapfile -t missing < <(missing_of "libclang-rt-$major-dev")
  install "${missing[@]}"
fi
