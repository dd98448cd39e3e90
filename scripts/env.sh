# Shared build settings, sourced by the other scripts.
TONVIK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-/var/tmp/tonvik-ccache}"
export CCACHE_BASEDIR="$TONVIK_ROOT"
export CCACHE_NOHASHDIR=true
# Generated headers are new in every build folder; their content decides, not their times.
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
TONVIK_JOBS="${TONVIK_JOBS:-$(nproc)}"

# Configures a build folder with every project option stated, so that whatever
# configured the folder before (another script, an earlier run) leaves nothing
# behind in its cache. Later arguments override the defaults.
tonvik_configure() { # build-dir, extra cmake args...
    local dir="$1"; shift
    mkdir -p "$dir"
    cmake -S "$TONVIK_ROOT" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DTONVIK_BUILD_PLUGIN=ON \
        -DTONVIK_BUILD_TESTS=ON \
        -DTONVIK_BUILD_BENCH=OFF \
        -DTONVIK_BUILD_FUZZERS=OFF \
        -DTONVIK_SANITIZE= \
        "$@" >"$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; return 1; }
}

# The release build: the plug-in formats, the tools and the tests.
TONVIK_RELEASE_BUILD="$TONVIK_ROOT/build"
tonvik_configure_release() {
    tonvik_configure "$TONVIK_RELEASE_BUILD" "$@"
}

# AddressSanitizer and UndefinedBehaviorSanitizer with clang, with libFuzzer's
# coverage in every library: the tests and both fuzzers link the same libraries.
TONVIK_ASAN_BUILD="$TONVIK_ROOT/build-asan"
tonvik_configure_asan() {
    tonvik_configure "$TONVIK_ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
        -DTONVIK_BUILD_PLUGIN=OFF -DTONVIK_BUILD_FUZZERS=ON \
        -DTONVIK_SANITIZE=address,undefined,fuzzer-no-link "$@"
}

# With the plug-in formats, so that a host on lilv runs the LV2 under ThreadSanitizer; only the
# targets asked for are built.
TONVIK_TSAN_BUILD="$TONVIK_ROOT/build-tsan"
tonvik_configure_tsan() {
    tonvik_configure "$TONVIK_TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTONVIK_BUILD_PLUGIN=ON -DTONVIK_SANITIZE=thread "$@"
}
