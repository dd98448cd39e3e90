#!/usr/bin/env bash
# Builds the host state fuzzer in the sanitizer build (build-asan, clang) and runs it
# for a bounded time.
#   fuzz/state/run.sh [seconds]      (default 60)
# Exits non-zero when the fuzzer finds a crash, a broken invariant, a hang (over 10 s) or an
# input that needs more than 2 GB; the reproducer is left in build-asan/fuzz-state/artifacts/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
seconds="${1:-60}"

# scripts/test.sh builds every fuzzer first and then runs them side by side.
if [ "${TONVIK_FUZZERS_BUILT:-}" != 1 ]; then
    tonvik_configure_asan
    cmake --build "$TONVIK_ASAN_BUILD" -j "$TONVIK_JOBS" --target fuzz_state make_state_seeds
fi

# Seeds are real saved states, written fresh by the current code; the fuzzer adds what it
# finds to the same scratch folder.
out="$TONVIK_ASAN_BUILD/fuzz-state"
work="$out/corpus"
mkdir -p "$work" "$out/artifacts"
"$TONVIK_ASAN_BUILD/fuzz/state/make_state_seeds" "$work"

"$TONVIK_ASAN_BUILD/fuzz/state/fuzz_state" "$work" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1
