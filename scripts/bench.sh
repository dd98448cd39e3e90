#!/usr/bin/env bash
# Builds and runs the benchmarks (release build) and prints their table.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$TONVIK_ROOT/scripts/install-deps.sh"

build="$TONVIK_ROOT/build"
mkdir -p "$build"
tonvik_configure "$build" -DCMAKE_BUILD_TYPE=Release -DTONVIK_BUILD_BENCH=ON
cmake --build "$build" --target tonvik_bench tonvik_cold_lab -j "$TONVIK_JOBS"
exec "$build/bench/tonvik_bench" "$@"
