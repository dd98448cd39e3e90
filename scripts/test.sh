#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests and the host-load
# test of the built VST3 and LV2), then the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the concurrency tests under ThreadSanitizer.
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

tsan="$TONVIK_ROOT/build-tsan"
mkdir -p "$tsan"
tonvik_configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_BUILD_PLUGIN=OFF \
    -DTONVIK_SANITIZE=thread
cmake --build "$tsan" -j "$TONVIK_JOBS"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest "$tsan" -R '^(cabpath|chain|engine|perf|irlibrary)\.'

# The user-IR loader against libFuzzer for a bounded time (seeds and the hostile
# files found so far; a crash, hang or runaway allocation fails the run).
TONVIK_FUZZ_JOBS="$TONVIK_JOBS" "$TONVIK_ROOT/fuzz/run.sh" "${TONVIK_FUZZ_SECONDS:-60}"
