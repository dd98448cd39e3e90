#!/usr/bin/env bash
# Builds the IR loader fuzzer in the sanitizer build (build-asan, clang) and runs it
# for a bounded time.
#   fuzz/run.sh [seconds]      (default 60)
# Exits non-zero when the fuzzer finds a crash, a hang (over 5 s) or an input that
# needs more than 2 GB; the reproducer is left in build-asan/fuzz-ir/artifacts/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
root="$TONVIK_ROOT"
seconds="${1:-60}"

# scripts/test.sh builds every fuzzer first and then runs them side by side.
if [ "${TONVIK_FUZZERS_BUILT:-}" != 1 ]; then
    tonvik_configure_asan
    cmake --build "$TONVIK_ASAN_BUILD" -j "$TONVIK_JOBS" --target fuzz_ir_loader
fi

# The fuzzer adds what it finds to a scratch copy of the seeds and of the hostile
# test fixtures; the committed files stay as they are.
out="$TONVIK_ASAN_BUILD/fuzz-ir"
work="$out/corpus"
mkdir -p "$work" "$out/artifacts"
cp -n "$root"/fuzz/corpus/* "$root"/tests/irlibrary/fixtures/hostile/* "$work"/ 2>/dev/null || true

"$TONVIK_ASAN_BUILD/fuzz/fuzz_ir_loader" "$work" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1
