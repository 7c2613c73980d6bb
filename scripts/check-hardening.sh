#!/usr/bin/env bash
# Checks a built executable for the hardening the build gives it (cmake/KeyhollowBuild.cmake):
# position-independent (PIE), full RELRO (GNU_RELRO and BIND_NOW), a non-executable stack,
# stack-protector canaries (__stack_chk_fail), fortified libc calls (*_chk), and on x86-64
# control-flow protection (the IBT/SHSTK note, else the endbr64 landing pads of -fcf-protection).
#     bash scripts/check-hardening.sh build/app/keyhollow
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 EXECUTABLE" >&2
    exit 2
fi
binary="$1"
if [ ! -f "$binary" ]; then
    echo "check-hardening: no such file: $binary" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

header=$(readelf -W --file-header "$binary")
segments=$(readelf -W --program-headers "$binary")
dynamic=$(readelf -W --dynamic "$binary")
symbols=$(readelf -W --dyn-syms "$binary")
notes=$(readelf -W --notes "$binary")

status=0
report() {  # report OK|FAIL what detail
    printf '%-4s  %-28s %s\n' "$1" "$2" "$3"
    [ "$1" = OK ] || status=1
}

if grep -qE 'Type:[[:space:]]+DYN' <<<"$header" && grep -qE 'FLAGS_1.*PIE' <<<"$dynamic"; then
    report OK PIE "ELF type DYN, DT_FLAGS_1 has PIE"
else
    report FAIL PIE "$(grep -E 'Type:' <<<"$header" | xargs)"
fi

if grep -qE '^[[:space:]]*GNU_RELRO' <<<"$segments"; then
    report OK "RELRO" "GNU_RELRO segment"
else
    report FAIL "RELRO" "no GNU_RELRO segment"
fi

if grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; then
    report OK "immediate binding" "$(grep -E '\((FLAGS|FLAGS_1)\)' <<<"$dynamic" | sed -E 's/.*\((FLAGS_?1?)\)[[:space:]]+/\1: /' | paste -sd ';' | sed 's/;/; /g')"
else
    report FAIL "immediate binding" "no BIND_NOW / NOW flag: lazy binding"
fi

stack=$(grep -E '^[[:space:]]*GNU_STACK' <<<"$segments" || true)
if [ -z "$stack" ]; then
    report FAIL "non-executable stack" "no GNU_STACK segment (the loader would make the stack executable)"
elif grep -qE '[[:space:]]RWE[[:space:]]' <<<"$stack"; then
    report FAIL "non-executable stack" "GNU_STACK is RWE"
else
    report OK "non-executable stack" "GNU_STACK flags $(awk '{print $7}' <<<"$stack")"
fi

if grep -qE '[[:space:]]__stack_chk_fail(@|$)' <<<"$symbols"; then
    report OK "stack protector" "references __stack_chk_fail"
else
    report FAIL "stack protector" "no reference to __stack_chk_fail"
fi

checked=$(grep -oE '[[:space:]]__[a-z0-9_]+_chk(@|[[:space:]]|$)' <<<"$symbols" | tr -d ' @' | grep -v '^__stack_chk_fail$' | sort -u || true)
if [ -n "$checked" ]; then
    report OK "_FORTIFY_SOURCE" "$(wc -l <<<"$checked") fortified calls: $(head -n 6 <<<"$checked" | paste -sd ' ')"
else
    report FAIL "_FORTIFY_SOURCE" "no *_chk function referenced"
fi

# -fcf-protection puts an endbr64 landing pad at the start of every function whose address may be
# taken, and marks each object with the IBT/SHSTK property. The linker keeps that property only when
# every object has it, and Debian 12's glibc start files (Scrt1.o, crti.o, crtn.o) do not, so there
# the executable carries no property note: the check then looks for the landing pad of main.
machine=$(grep -E 'Machine:' <<<"$header" || true)
if grep -q 'X86-64' <<<"$machine"; then
    if grep -qE 'x86 feature:.*IBT' <<<"$notes" && grep -qE 'x86 feature:.*SHSTK' <<<"$notes"; then
        report OK "control-flow protection" "$(grep -oE 'x86 feature:.*' <<<"$notes" | head -n 1)"
    elif objdump -d --no-show-raw-insn --disassemble=main "$binary" 2>/dev/null >"$work/main.txt" &&
        awk '/<main>:/ {getline; print; exit}' "$work/main.txt" | grep -q endbr64; then
        report OK "control-flow protection" "main starts with endbr64 (-fcf-protection); no IBT/SHSTK note, as the C start files lack it"
    else
        report FAIL "control-flow protection" "no IBT/SHSTK property note and no endbr64 at main"
    fi
fi

if [ "$status" -eq 0 ]; then
    echo "check-hardening: $binary is hardened"
else
    echo "check-hardening: $binary lacks hardening (see FAIL above)" >&2
fi
exit "$status"
