#!/usr/bin/env bash
# Checks that the published test vectors in tests/vectors/ are intact: every file has the sha256
# listed in tests/vectors/README.md, and no file is there without a listed sum.
set -euo pipefail
cd "$(dirname "$0")/../tests/vectors"

sums=$(sed -n '/^```$/,/^```$/p' README.md | grep -E '^[0-9a-f]{64}  ' || true)
if [ -z "$sums" ]; then
    echo "check-vectors: no sha256 list found in tests/vectors/README.md" >&2
    exit 1
fi

status=0
if ! sha256sum -c --quiet <<<"$sums"; then
    status=1
fi

listed=$(awk '{print $2}' <<<"$sums" | sort)
present=$(find . -type f ! -name README.md | sed 's|^\./||' | sort)
unlisted=$(comm -13 <(echo "$listed") <(echo "$present"))
if [ -n "$unlisted" ]; then
    echo "check-vectors: files without a sha256 in README.md:" >&2
    echo "$unlisted" | sed 's/^/    /' >&2
    status=1
fi

[ "$status" -eq 0 ] && echo "check-vectors: $(wc -l <<<"$listed") files match README.md"
exit "$status"
