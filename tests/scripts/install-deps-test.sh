#!/usr/bin/env bash
# The dependency script on a machine that lacks programs: every program the scripts
# call comes from a package the script installs, and one that is still missing
# after the install is named, with its package, before any build starts.
set -u
script="$1/scripts/install-deps.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each program's package is in the list that a fresh machine installs.
eval "$(sed -n '/^packages=(/,/^)/p; /^programs=(/,/^)/p' "$script")"
[ "${#programs[@]}" -gt 0 ] || fail "no programs listed in $script"
for entry in "${programs[@]}"; do
    printf '%s\n' "${packages[@]}" | grep -qx "${entry#*:}" \
        || fail "${entry%%:*} comes from ${entry#*:}, which the script does not install"
done

# A machine where every package counts as installed but two programs are missing.
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in bash cat grep sort tr id sed; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho "apt-get must not run: $*" >&2\nexit 3\n' >"$stubs/apt-get"
for entry in "${programs[@]}"; do
    case "${entry%%:*}" in ninja|Xvfb) ;; *) printf '#!/bin/sh\n' >"$stubs/${entry%%:*}" ;; esac
done
chmod +x "$stubs"/*
output="$(PATH="$stubs" bash "$script" 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status with missing programs, expected 1; output: $output"
grep -q "ninja (Debian package ninja-build)" <<<"$output" || fail "ninja not named: $output"
grep -q "Xvfb (Debian package xvfb)" <<<"$output" || fail "Xvfb not named: $output"
grep -q "apt-get install ninja-build xvfb" <<<"$output" || fail "no install command for exactly the missing packages: $output"
[ "$(grep -c "(Debian package" <<<"$output")" -eq 2 ] || fail "programs that are present were named: $output"

# Every program present: silent and successful.
printf '#!/bin/sh\n' >"$stubs/ninja"; printf '#!/bin/sh\n' >"$stubs/Xvfb"; chmod +x "$stubs/ninja" "$stubs/Xvfb"
output="$(PATH="$stubs" bash "$script" 2>&1)"
status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] || fail "with everything present: exit $status, output: $output"

[ "$failures" -eq 0 ] && echo "install-deps: every check passed"
[ "$failures" -eq 0 ]
