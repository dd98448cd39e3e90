#!/usr/bin/env bash
# Installs everything Tonvik needs to build and test, from Debian's packages.
# Idempotent: does nothing (and says nothing) when every package is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxtst-dev
  libgl-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libsoxr-dev libzita-convolver-dev
  liblilv-dev
  xvfb xauth libgtk-3-0
  fonts-dejavu-core fonts-noto-cjk
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
