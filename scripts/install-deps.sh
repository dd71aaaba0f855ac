#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, from Debian's
# packages, when it is missing. Safe to run again: with everything present it
# changes nothing and needs no network.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libbenchmark-dev
  python3 tmux valgrind util-linux time
  mandoc man-db dpkg-dev file lintian imagemagick
  libvips-dev libexif-dev pkgconf libcsv-dev libkainjow-mustache-dev libabsl-dev
  python3-html5lib
  chromium chromium-driver python3-selenium
  python3-ezdxf python3-matplotlib
  libcairo2-dev fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
