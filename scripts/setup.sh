#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when missing.
set -euo pipefail

packages=(g++ cmake ninja-build qt6-base-dev libeigen3-dev libgtest-dev libbenchmark-dev
          libgl-dev libxcb1-dev xvfb fonts-dejavu-core pkg-config libmodbus-dev mbpoll rt-tests
          desktop-file-utils appstream dpkg-dev file lintian
          libzip-dev libpugixml-dev clang libclang-rt-14-dev
          python3 python3-numpy python3-pytest python3-scipy python3-pymodbus python3-serial-asyncio)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
