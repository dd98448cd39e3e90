#!/usr/bin/env bash
# Builds Tonvik (VST3, LV2, Standalone), installs the plug-ins into ~/.vst3 and
# ~/.lv2, and starts the Standalone app when a display is present.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$TONVIK_ROOT/scripts/install-deps.sh"

tonvik_configure_release
build="$TONVIK_RELEASE_BUILD"
cmake --build "$build" --target Tonvik_VST3 Tonvik_LV2 Tonvik_Standalone -j "$TONVIK_JOBS"

artefacts="$build/Tonvik_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Tonvik.vst3" "$HOME/.lv2/Tonvik.lv2"
cp -R "$artefacts/VST3/Tonvik.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Tonvik.lv2" "$HOME/.lv2/"
echo "Installed: $HOME/.vst3/Tonvik.vst3 and $HOME/.lv2/Tonvik.lv2"

if [ -n "${DISPLAY:-}" ]; then
    echo "Starting the Standalone app..."
    exec "$artefacts/Standalone/Tonvik"
else
    echo "No display: the Standalone app is at $artefacts/Standalone/Tonvik"
fi
