#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Keenstack with its tests and benchmarks, and runs every test;
# then builds the tests once more with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
# and runs them again. KEENSTACK_SANITIZE=0 skips the second pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The program's own window is tested on a virtual X server (xvfb-run needs xauth), driven with
# xdotool, photographed with xwd and compared with ImageMagick.
# The Debian package is made and checked with lintian, desktop-file-utils and appstream.
bash "$root/scripts/setup.sh" clang-format chromium xvfb xauth xdotool x11-apps imagemagick \
    dpkg-dev file lintian desktop-file-utils appstream
bash "$root/scripts/configure.sh" "$root" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"
bash "$root/scripts/package.sh" "$root/build"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"

if [ "${KEENSTACK_SANITIZE:-1}" = 0 ]; then
    exit 0
fi
# Any report ends the test that caused it. The test executables also run while building (to list
# their tests), so the options hold for the build as well.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
bash "$root/scripts/configure.sh" "$root" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DKEENSTACK_BENCH=OFF -DKEENSTACK_PACKAGE_CHECK=OFF
cmake --build "$root/build-asan"
cd "$root/build-asan"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
