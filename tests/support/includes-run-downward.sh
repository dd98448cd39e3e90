#!/usr/bin/env bash
# Each folder under src/ includes only from the folders listed before it (and itself);
# cabpanel/ and presetui/ stand side by side and include neither the other.
# The processor's members are defined in its own folder only.
set -euo pipefail
src="$1"
order="resources irlibrary engine state plugin ui cabpanel presetui editor"

status=0
grep -rHn '^#include "[a-z]*/' "$src" | awk -v order="$order" -v src="$src/" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
    {
        file = $0; sub(/:[0-9]+:.*/, "", file)
        folder = substr(file, length(src) + 1); sub(/\/.*/, "", folder)
        include = $0; sub(/^[^:]*:[0-9]+:/, "", include)
        target = include; sub(/^#include "/, "", target); sub(/\/.*/, "", target)
        if (!(folder in rank) || !(target in rank) || target == folder) next
        if (rank[target] > rank[folder] || (folder == "cabpanel" && target == "presetui")) {
            print "upward include: " file ": " include
            bad = 1
        }
    }
    END { exit bad }' || status=1

while IFS= read -r file; do
    echo "processor member defined outside src/plugin: $file"
    status=1
done < <(grep -rl 'TonvikAudioProcessor::[A-Za-z_~]* *(' "$src" --include=*.cpp | grep -v "^$src/plugin/" || true)

exit "$status"
