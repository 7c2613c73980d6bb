#!/usr/bin/env bash
# Checks the layering of the units: a unit includes only itself and the units below it, and the
# units below the user interface use no Qt. The same rules hold for each unit's tests in
# tests/<unit>/. Prints every offending line and fails if there is one.
#
#     crypto <- store <- interchange, health <- cli
#     store <- theme <- controls <- dialogs, lockscreen <- mainwindow <- app
#     platform (Qt, no widgets of ours) uses crypto, store and theme; dialogs, lockscreen, mainwindow
#     and app may use it
set -euo pipefail
cd "$(dirname "$0")/.."

# What each unit may include besides itself. The units below the user interface (interchange and
# health) may be used by every widget unit; cli is a program of its own, used by no other unit.
declare -A allowed=(
    [crypto]=""
    [store]="crypto"
    [interchange]="crypto store"
    [health]="crypto store"
    [cli]="crypto store interchange health"
    [theme]="crypto store"
    [platform]="crypto store theme"
    [controls]="crypto store interchange health theme"
    [dialogs]="crypto store interchange health theme controls platform"
    [lockscreen]="crypto store interchange health theme controls platform"
    [mainwindow]="crypto store interchange health theme controls dialogs lockscreen platform"
    [app]="crypto store interchange health theme controls dialogs lockscreen mainwindow platform"
)
no_qt=(crypto store interchange health cli)
# Folders that are not units: tests of the units are checked with their unit; benchmarks, fuzz
# targets and tools sit above every unit.
not_units='^(tests|bench|fuzz|tools|docs|scripts|cmake|build.*)$'

status=0
fail() {
    echo "check-layers: $*" >&2
    status=1
}

units=("${!allowed[@]}")
is_unit() {
    [[ -n "${allowed[$1]+set}" ]]
}

# Every top-level folder with sources must be a unit named above.
for dir in */; do
    dir="${dir%/}"
    [[ "$dir" =~ $not_units ]] && continue
    if [ -n "$(find "$dir" -name '*.cpp' -o -name '*.h' | head -n 1)" ] && ! is_unit "$dir"; then
        fail "$dir/ holds sources but has no place in the layering (add it to scripts/check-layers.sh)"
    fi
done

# Where a header lives: the unit folder that holds a file of this name. Headers without a unit
# prefix resolve through the including unit's own folder first, then through every unit.
declare -A header_unit=()
for unit in "${units[@]}"; do
    [ -d "$unit" ] || continue
    while IFS= read -r header; do
        name="$(basename "$header")"
        header_unit[$name]="${header_unit[$name]:+${header_unit[$name]} }$unit"
    done < <(find "$unit" -name '*.h')
done

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'

# check_folder FOLDER UNIT: every include in FOLDER's sources against the rules of UNIT.
check_folder() {
    local folder="$1" unit="$2" file line target first base
    local ok=" $unit ${allowed[$unit]} "
    while IFS= read -r -d '' file; do
        while IFS= read -r line; do
            [[ "$line" =~ $include_pattern ]] || continue
            target="${BASH_REMATCH[1]}"
            first="${target%%/*}"
            if [ "$first" != "$target" ] && is_unit "$first"; then
                :  # "unit/Header.h"
            elif [ "$first" = "$target" ] && [[ "$line" == *'"'* ]]; then
                # "Header.h": beside the file, else in whichever unit holds it.
                if [ -f "$(dirname "$file")/$target" ]; then
                    continue
                fi
                base="${header_unit[$target]:-}"
                [ -z "$base" ] && continue  # generated or outside the units
                if [[ " $base " == *" $unit "* ]]; then
                    continue
                fi
                first="${base%% *}"
            else
                continue
            fi
            if [[ "$ok" != *" $first "* ]]; then
                fail "$file includes $target: $unit may not use $first"
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
    done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' \) -print0)
}

for unit in "${units[@]}"; do
    [ -d "$unit" ] && check_folder "$unit" "$unit"
    [ -d "tests/$unit" ] && check_folder "tests/$unit" "$unit"
done

# No Qt below the user interface: no Qt header, no Qt target.
for unit in "${no_qt[@]}"; do
    for folder in "$unit" "tests/$unit"; do
        [ -d "$folder" ] || continue
        while IFS= read -r hit; do
            fail "$hit: no Qt in $unit"
        done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Za-z0-9]+|Qt[A-Za-z]+/[^>]*|q[a-z0-9]+\.h)>' \
            --include='*.cpp' --include='*.h' "$folder" || true)
        while IFS= read -r hit; do
            fail "$hit: no Qt in $unit"
        done < <(grep -rnE 'Qt[56]?::|find_package\(Qt' --include='CMakeLists.txt' --include='*.cmake' "$folder" || true)
    done
done

if [ "$status" -eq 0 ]; then
    echo "check-layers: every include follows the layering; no Qt in ${no_qt[*]}"
fi
exit "$status"
