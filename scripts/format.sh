#!/usr/bin/env bash
# Formats every C++ source of the repository with clang-format and the repository's .clang-format.
#     bash scripts/format.sh           rewrite the files in place (make format)
#     bash scripts/format.sh --check   change nothing; list the files that differ and fail (CI)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
if [ "${1:-}" = "--check" ]; then
    mode=check
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--check]" >&2
    exit 2
fi

# The repository's sources: tracked files and new ones not ignored, or every file outside the
# build folders when this is not a git checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | sort -u)
else
    mapfile -t files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
existing=()
for f in "${files[@]}"; do
    [ -f "$f" ] && existing+=("$f")
done
[ ${#existing[@]} -eq 0 ] && exit 0

if [ "$mode" = fix ]; then
    clang-format -i "${existing[@]}"
    exit 0
fi

drifted=()
for f in "${existing[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        drifted+=("$f")
    fi
done
if [ ${#drifted[@]} -gt 0 ]; then
    echo "format: ${#drifted[@]} of ${#existing[@]} files differ from .clang-format (run: make format):" >&2
    printf '    %s\n' "${drifted[@]}" >&2
    exit 1
fi
echo "format: ${#existing[@]} files follow .clang-format"
