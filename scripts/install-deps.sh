#!/usr/bin/env bash
# Installs everything Tonvik needs to build and test, from Debian's packages, then
# checks that every program the scripts call is there and names any that is not.
# Idempotent: installs nothing (and says nothing) when every package is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxtst-dev libxcomposite-dev
  libgl-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libsoxr-dev libzita-convolver-dev
  liblilv-dev lsp-plugins-lv2
  xvfb xauth libgtk-3-0 procps
  lv2-dev sordi
  fonts-dejavu-core fonts-noto-cjk
  clang libclang-rt-14-dev bsdutils
)

# Every program the scripts and the tests call, with the package that brings it.
programs=(
  cmake:cmake ctest:cmake ninja:ninja-build ccache:ccache pkg-config:pkg-config
  c++:build-essential clang:clang clang++:clang
  xvfb-run:xvfb Xvfb:xvfb xauth:xauth pgrep:procps renice:bsdutils
  lv2_validate:lv2-dev sordi:sordi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

absent=()
for entry in "${programs[@]}"; do
  command -v "${entry%%:*}" >/dev/null 2>&1 || absent+=("${entry%%:*} (Debian package ${entry#*:})")
done
if [ ${#absent[@]} -gt 0 ]; then
  echo "Missing programs the build and the tests call:" >&2
  printf '  %s\n' "${absent[@]}" >&2
  echo "Install them with: apt-get install $(printf '%s\n' "${programs[@]}" | while IFS=: read -r tool pkg; do command -v "$tool" >/dev/null 2>&1 || echo "$pkg"; done | sort -u | tr '\n' ' ')" >&2
  exit 1
fi
