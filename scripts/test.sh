#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests and the host-load
# test of the built VST3 and LV2), the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), the two fuzzers for a minute each, built
# from the same sanitizer libraries, and the concurrency tests under
# ThreadSanitizer. Each build compiles only what its tests run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$TONVIK_ROOT/scripts/install-deps.sh"
# The three builds take about 4 GB in the clone: shown, so that a run that ends on a full disk says so.
echo "Free space beside the builds: $(df -h --output=avail "$TONVIK_ROOT" | tail -1 | tr -d ' ')"

# Twice as many test processes as cores: the windowed tests spend most of their
# time waiting for their X server and the message loop, not computing. A failing
# test gets up to three runs; each run's output is kept so that the end of this
# script can name every test that needed more than one.
ctest_logs=()
# ctest starts the tests it knows to be long first, from the times of earlier runs in the
# build folder; a new folder starts from the times committed under tests/ctest-costs, so
# that a long test does not start last and keep a machine of two cores waiting on it alone.
# Refresh them from a run's <build folder>/Testing/Temporary/CTestCostData.txt.
run_ctest() { # label, build-dir, extra ctest args...
    local label="$1" dir="$2"; shift 2
    ctest_logs+=("$label=$dir/ctest-$label.log")
    mkdir -p "$dir/Testing/Temporary"
    [ -f "$dir/Testing/Temporary/CTestCostData.txt" ] \
        || cp "$TONVIK_ROOT/tests/ctest-costs/$label.txt" "$dir/Testing/Temporary/CTestCostData.txt"
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --no-tests=error -j "$((TONVIK_JOBS * 2))" --repeat until-pass:3 "$@") 2>&1 \
        | tee "$dir/ctest-$label.log"
}

# ctest prints one "Test #N: name ... Passed|***Failed" line per run of a test.
retried_tests() { # label, log
    awk -v label="$1" '
        match($0, /^[ 0-9\/]*Test +#[0-9]+: /) {
            split(substr($0, RLENGTH + 1), field, " ")
            name = field[1]
            if (!(name in runs)) order[++count] = name
            runs[name]++
            result[name] = $0 ~ / Passed +[0-9.]+ sec$/ ? "passed" : "failed"
        }
        END {
            for (i = 1; i <= count; ++i)
                if (runs[order[i]] > 1)
                    printf "  %s: %s (%d runs, %s in the last)\n", label, order[i], runs[order[i]], result[order[i]]
        }' "$2"
}

report_retries() {
    local entry lines retried="" last_log=""
    for entry in "${ctest_logs[@]}"; do
        [ -f "${entry#*=}" ] || continue
        last_log="${entry#*=}"
        lines="$(retried_tests "${entry%%=*}" "$last_log")"
        [ -z "$lines" ] || retried+="$lines"$'\n'
    done
    [ -n "$last_log" ] || return 0
    echo
    echo "Wall time of each stage:"
    printf '  %s\n' "${stage_times[@]}"
    echo
    echo "Tests that needed more than one run (${ctest_logs[*]%%=*}):"
    if [ -n "$retried" ]; then printf '%s' "$retried"; else echo "  none"; fi
    # The last run's closing lines once more, so that the summary stays the test runner's.
    echo
    grep -E '^[0-9]+% tests passed|^Total Test time' "$last_log" || true
}
trap 'stop_background_build; report_retries' EXIT

# Each stage's wall time, shown at the end (docs/ci-timings.md keeps the measured runs).
stage_times=()
timed() { # label, command...
    local label="$1" start=$SECONDS status=0; shift
    "$@" || status=$?
    stage_times+=("$label $((SECONDS - start)) s")
    return "$status"
}

# The sanitizer builds run beside the tests of the stage before them, at a lower priority:
# the tests spend much of their time waiting for their X servers, timers and sleeps, and the
# build takes what they leave. Each build's output goes to build-logs/, shown when it fails.
background_pid=""
build_beside() { # label, build function
    mkdir -p "$TONVIK_ROOT/build-logs"
    local log="$TONVIK_ROOT/build-logs/$1.log"
    (
        renice -n 10 -p "$BASHPID" >/dev/null
        start=$SECONDS status=0
        "$2" >"$log" 2>&1 || status=$?
        echo "$1 build $((SECONDS - start)) s (beside the stage before it)" >"$log.time"
        exit "$status"
    ) &
    background_pid=$!
}
wait_for_build() { # label
    local log="$TONVIK_ROOT/build-logs/$1.log" start=$SECONDS status=0
    wait "$background_pid" || status=$?
    background_pid=""
    [ ! -f "$log.time" ] || stage_times+=("$(cat "$log.time"), then waited for $((SECONDS - start)) s")
    if [ "$status" -ne 0 ]; then
        tail -n 200 "$log"
        echo "The $1 build failed; its whole output is in $log"
    fi
    return "$status"
}
stop_background_build() {
    local pid
    kill_tree() { for pid in $(pgrep -P "$1"); do kill_tree "$pid"; done; kill "$1" 2>/dev/null; }
    [ -z "$background_pid" ] || kill_tree "$background_pid"
}

build_release() {
    tonvik_configure_release && cmake --build "$TONVIK_RELEASE_BUILD" -j "$TONVIK_JOBS" --target tonvik_tests
}
build_asan() {
    tonvik_configure_asan \
        && cmake --build "$TONVIK_ASAN_BUILD" -j "$TONVIK_JOBS" --target tonvik_tests fuzz_ir_loader fuzz_state make_state_seeds
}
# Only the suites whose tests run threads against each other, and the hosts on lilv with the
# LV2 built for them.
tsan_suites=(cabpath chain engine perf irlibrary state plugin cabpanel presetui editor)
build_tsan() {
    tonvik_configure_tsan \
        && cmake --build "$TONVIK_TSAN_BUILD" -j "$TONVIK_JOBS" --target "${tsan_suites[@]/#/test_}" tonvik_lilv_cycles tonvik_lilv_blocks
}

timed "release build" build_release
build_beside asan build_asan
timed "release tests" run_ctest release "$TONVIK_RELEASE_BUILD"
wait_for_build asan
build_beside tsan build_tsan
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    timed "asan tests" run_ctest asan "$TONVIK_ASAN_BUILD"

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
run_fuzzers() {
    run_fuzzer fuzz-ir "$TONVIK_ROOT/fuzz/run.sh" & ir_fuzzer=$!
    run_fuzzer fuzz-state "$TONVIK_ROOT/fuzz/state/run.sh" & state_fuzzer=$!
    fuzz_status=0
    wait "$ir_fuzzer" || fuzz_status=1
    wait "$state_fuzzer" || fuzz_status=1
    [ "$fuzz_status" -eq 0 ]
}
timed "fuzzers" run_fuzzers

# Last, so that CI's summary is the test runner's.
wait_for_build tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    timed "tsan tests" run_ctest tsan "$TONVIK_TSAN_BUILD" -R "^(($(IFS='|'; echo "${tsan_suites[*]}"))\.|hosting\.LilvHost\.)"
