#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests and the host-load
# test of the built VST3 and LV2), the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), the two fuzzers for a minute each, built
# from the same sanitizer libraries, and the concurrency tests under
# ThreadSanitizer. Each build compiles only what its tests run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$TONVIK_ROOT/scripts/install-deps.sh"

# Twice as many test processes as cores: the windowed tests spend most of their
# time waiting for their X server and the message loop, not computing.
run_ctest() { # build-dir, extra ctest args...
    local dir="$1"; shift
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --no-tests=error -j "$((TONVIK_JOBS * 2))" --repeat until-pass:3 "$@")
}

tonvik_configure_release
cmake --build "$TONVIK_RELEASE_BUILD" -j "$TONVIK_JOBS" --target tonvik_tests
run_ctest "$TONVIK_RELEASE_BUILD"

tonvik_configure_asan
cmake --build "$TONVIK_ASAN_BUILD" -j "$TONVIK_JOBS" --target tonvik_tests fuzz_ir_loader fuzz_state make_state_seeds
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    run_ctest "$TONVIK_ASAN_BUILD"

# Two fuzzers side by side, one process each, for a bounded time: the user-IR loader
# (seeds and the hostile files found so far; a crash, hang or runaway allocation fails
# the run) and the host state reader, seeded with real saved states (each input either
# changes nothing or yields two valid slots). Each one's output is shown when it ends.
run_fuzzer() { # name, script
    local log="$TONVIK_ASAN_BUILD/$1.log" status=0
    TONVIK_FUZZERS_BUILT=1 "$2" "${TONVIK_FUZZ_SECONDS:-60}" >"$log" 2>&1 || status=$?
    echo "== fuzzer $1: exit $status"
    cat "$log"
    return "$status"
}
run_fuzzer fuzz-ir "$TONVIK_ROOT/fuzz/run.sh" & ir_fuzzer=$!
run_fuzzer fuzz-state "$TONVIK_ROOT/fuzz/state/run.sh" & state_fuzzer=$!
fuzz_status=0
wait "$ir_fuzzer" || fuzz_status=1
wait "$state_fuzzer" || fuzz_status=1
[ "$fuzz_status" -eq 0 ]

# Last, so that CI's summary is the test runner's. Only the suites whose tests
# run threads against each other.
tsan_suites=(cabpath chain engine perf irlibrary state plugin cabpanel presetui editor)

tonvik_configure_tsan
cmake --build "$TONVIK_TSAN_BUILD" -j "$TONVIK_JOBS" --target "${tsan_suites[@]/#/test_}"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest "$TONVIK_TSAN_BUILD" -R "^($(IFS='|'; echo "${tsan_suites[*]}"))\."
