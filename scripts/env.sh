# Shared build settings, sourced by the other scripts.
TONVIK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-/var/tmp/tonvik-ccache}"
export CCACHE_BASEDIR="$TONVIK_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
TONVIK_JOBS="${TONVIK_JOBS:-$(nproc)}"

tonvik_configure() { # build-dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$TONVIK_ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; return 1; }
}
