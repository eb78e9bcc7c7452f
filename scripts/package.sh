#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Keenstack and makes its Debian package with CPack:
# BUILD/keenstack_<version>_<arch>.deb, for `apt install ./keenstack_*.deb`.
# Usage: bash scripts/package.sh [BUILD]   (default: build/, the folder the test command uses)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# dpkg-shlibdeps (in dpkg-dev) finds the dependencies, file tells CPack which files are programs.
bash "$root/scripts/setup.sh" dpkg-dev file
bash "$root/scripts/configure.sh" "$root" "$build" -DCMAKE_BUILD_TYPE=Release
# Only what the package holds; the test command builds the rest.
cmake --build "$build" --target keenstack keenstack_data keenstack_desktop_files
cd "$build"
cpack -G DEB
