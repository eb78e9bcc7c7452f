#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Keenstack needs, only those that are missing.
# Usage: bash scripts/setup.sh [EXTRA_PACKAGE ...]   (the test and fuzzing scripts name theirs)
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libtiff-dev libfftw3-dev libmstch-dev libboost-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-inter
    "$@"
)

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "Keenstack needs these Debian packages; please install them as root: ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
# sudo resets the environment, so the variable travels inside the command.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
