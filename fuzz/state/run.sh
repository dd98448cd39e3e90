#!/usr/bin/env bash
# Builds the host state fuzzer with clang and runs it for a bounded time.
#   fuzz/state/run.sh [seconds]      (default 60; the build dir is build-fuzz-state in the repo root)
# Exits non-zero when the fuzzer finds a crash, a broken invariant, a hang (over 10 s) or an
# input that needs more than 2 GB; the reproducer is left in build-fuzz-state/artifacts/.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TONVIK_FUZZ_STATE_BUILD_DIR:-$root/build-fuzz-state}"
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S "$root/fuzz/state" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${TONVIK_FUZZ_JOBS:-3}" --target fuzz_state make_state_seeds

# Seeds are real saved states, written fresh by the current code; the fuzzer adds what it
# finds to the same scratch folder.
work="$build/corpus"
mkdir -p "$work" "$build/artifacts"
"$build/make_state_seeds" "$work"

"$build/fuzz_state" "$work" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1
