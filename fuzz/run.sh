#!/usr/bin/env bash
# Builds the IR loader fuzzer with clang and runs it for a bounded time.
#   fuzz/run.sh [seconds]      (default 60; the build dir is build-fuzz next to fuzz/)
# Exits non-zero when the fuzzer finds a crash, a hang (over 5 s) or an input that
# needs more than 2 GB; the reproducer is left in build-fuzz/artifacts/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TONVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${TONVIK_FUZZ_JOBS:-3}"

# The fuzzer adds what it finds to a scratch copy of the seeds and of the hostile
# test fixtures; the committed files stay as they are.
work="$build/corpus"
mkdir -p "$work" "$build/artifacts"
cp -n "$root"/fuzz/corpus/* "$root"/tests/irlibrary/fixtures/hostile/* "$work"/ 2>/dev/null || true

"$build/fuzz_ir_loader" "$work" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1
