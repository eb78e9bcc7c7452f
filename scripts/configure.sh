#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures a build folder: Ninja for a new one, whatever generator an existing one was made with
# (CMake refuses to switch generators in place).
# Usage: bash scripts/configure.sh SOURCE BUILD [CMAKE_ARGUMENT ...]
set -euo pipefail
source_dir=$1
build_dir=$2
shift 2
generator=(-G Ninja)
if [ -f "$build_dir/CMakeCache.txt" ]; then
    generator=()
fi
cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" "$@"
