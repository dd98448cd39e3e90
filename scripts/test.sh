#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests and the host-load
# test of the built VST3 and LV2), the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the two fuzzers for a minute each, and the
# concurrency tests under ThreadSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$TONVIK_ROOT/scripts/install-deps.sh"

run_ctest() { # build-dir, extra ctest args...
    local dir="$1"; shift
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --no-tests=error -j "$TONVIK_JOBS" "$@")
}

release="$TONVIK_ROOT/build"
mkdir -p "$release"
tonvik_configure "$release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$release" -j "$TONVIK_JOBS"
run_ctest "$release"

asan="$TONVIK_ROOT/build-asan"
mkdir -p "$asan"
tonvik_configure "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_BUILD_PLUGIN=OFF \
    -DTONVIK_SANITIZE=address,undefined
cmake --build "$asan" -j "$TONVIK_JOBS"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    run_ctest "$asan"

# The user-IR loader against libFuzzer for a bounded time (seeds and the hostile
# files found so far; a crash, hang or runaway allocation fails the run).
TONVIK_FUZZ_JOBS="$TONVIK_JOBS" "$TONVIK_ROOT/fuzz/run.sh" "${TONVIK_FUZZ_SECONDS:-60}"

# The host state reader likewise, seeded with real saved states: each input either
# changes nothing or yields two valid slots.
TONVIK_FUZZ_JOBS="$TONVIK_JOBS" "$TONVIK_ROOT/fuzz/state/run.sh" "${TONVIK_FUZZ_SECONDS:-60}"

# Last, so that CI's summary is the test runner's.
tsan="$TONVIK_ROOT/build-tsan"
mkdir -p "$tsan"
tonvik_configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_BUILD_PLUGIN=OFF \
    -DTONVIK_SANITIZE=thread
# Only the binaries whose tests run threads against each other.
tsan_suites=(cabpath chain engine perf irlibrary state cabpanel presetui editor)
cmake --build "$tsan" -j "$TONVIK_JOBS" --target "${tsan_suites[@]/#/test_}"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest "$tsan" -R "^($(IFS='|'; echo "${tsan_suites[*]}"))\."
