#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Keenstack and starts it; TIFF files named here are loaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/configure.sh" "$root" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"
exec "$root/build/keenstack" "$@"
