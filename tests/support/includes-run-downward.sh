#!/usr/bin/env bash
# Each folder under src/ includes only from the folders listed before it (and itself);
# cabpanel/ and presetui/ stand side by side and include neither the other.
# The processor's members are defined in its own folder only.
set -euo pipefail
src="$1"
order=(resources irlibrary engine state plugin ui cabpanel presetui editor)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

status=0
for folder in "${order[@]}"; do
    mine=$(rank "$folder")
    while IFS=: read -r file _ include; do
        target=$(sed -E 's/^#include "([a-z]+)\/.*/\1/' <<<"$include")
        theirs=$(rank "$target")
        [ "$theirs" -lt 0 ] || [ "$target" = "$folder" ] && continue
        if [ "$theirs" -gt "$mine" ] || { [ "$folder" = cabpanel ] && [ "$target" = presetui ]; }; then
            echo "upward include: $file: $include"
            status=1
        fi
    done < <(grep -rHn '^#include "[a-z]*/' "$src/$folder" || true)
done

while IFS= read -r file; do
    echo "processor member defined outside src/plugin: $file"
    status=1
done < <(grep -rl 'TonvikAudioProcessor::[A-Za-z_~]* *(' "$src" --include=*.cpp | grep -v "^$src/plugin/" || true)

exit "$status"
