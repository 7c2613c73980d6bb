#!/usr/bin/env bash
# Looks for passwords left in the memory of a locked Keyhollow, the way an attacker with access to
# the process would: makes a vault with distinctive passwords, starts the window under Xvfb,
# unlocks it with keystrokes, shows, copies and edits entries, locks, takes a core of the running
# process with gdb's gcore (all of its memory) and counts every password (the master password
# too) in it, as UTF-8 and as UTF-16LE. A core taken just before the lock must find them (else
# the run proves nothing); the one taken after the lock must find none.
#
#     bash scripts/check-secrets-after-lock.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-memory) is configured as RelWithDebInfo when it does not exist yet;
# keyhollow and keyhollow-cli are built in it. KEYHOLLOW_PROGRAM and KEYHOLLOW_CLI, when both are
# set, name programs to measure instead (an installed or an earlier build). RUNS defaults to 10.
# Needs xvfb, xdotool, gdb and python3 (scripts/install-deps.sh). The passwords are random per
# run and never printed: the output holds counts only. Exits 1 when any run finds a password
# after the lock or cannot drive the window. KEEP_WORK=1 keeps the work folder (the vault, the
# generated passwords in files only root can read, a screenshot after each run) for a look.
#
# The program makes itself non-dumpable (PR_SET_DUMPABLE 0), which keeps other processes of the
# same user from attaching to it; gcore therefore needs root (CAP_SYS_PTRACE), which attaches
# anyway. Run this script as root, or with sudo.
set -euo pipefail

build="${1:-build-memory}"
runs="${2:-10}"
here="$(cd "$(dirname "$0")/.." && pwd)"

for tool in Xvfb xdotool gdb gcore python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-secrets-after-lock: $tool is missing (bash scripts/install-deps.sh)" >&2
        exit 1
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    echo "check-secrets-after-lock: run as root: the program is not dumpable, so only root's gcore can attach" >&2
    exit 1
fi

if [ -n "${KEYHOLLOW_PROGRAM:-}" ] && [ -n "${KEYHOLLOW_CLI:-}" ]; then
    # Programs built elsewhere (an installed or an older build), measured as they are.
    app="$(realpath "$KEYHOLLOW_PROGRAM")"
    cli="$(realpath "$KEYHOLLOW_CLI")"
else
    if [ ! -f "$build/CMakeCache.txt" ]; then
        launcher=()
        command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    fi
    cmake --build "$build" --target keyhollow keyhollow-cli -j "$(nproc)" >/dev/null
    app="$(cd "$build" && pwd)/app/keyhollow"
    cli="$(cd "$build" && pwd)/cli/keyhollow-cli"
fi

work="$(mktemp -d)"
chmod 700 "$work"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ -n "${KEEP_WORK:-}" ]; then echo "work folder: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the process has used no processor time for a moment: the key derivation, a repaint
# or a save has finished.
wait_idle() {
    local last="" now quiet=0
    for _ in $(seq 1 400); do
        now=$(awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null || echo gone)
        if [ "$now" = "$last" ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge 3 ] && return 0
        else
            quiet=0
        fi
        last="$now"
        sleep 0.15
    done
}

keys() {
    xdotool key --clearmodifiers --delay 40 "$@"
    wait_idle
}

# Types the password stored in the file (never on a command line that ps could show).
type_secret() {
    xdotool type --clearmodifiers --delay 20 --file "$1"
    wait_idle
}

# The window of the program whose name is given, as "X Y WIDTH HEIGHT".
window_geometry() {
    local id
    id=$(xdotool search --sync --onlyvisible --pid "$app_pid" --name "$1" | tail -n 1)
    xdotool getwindowgeometry --shell "$id" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2}'
}

# Clicks at a point given relative to the top-left corner of the named window.
click_in() {
    local geometry
    read -r -a geometry <<<"$(window_geometry "$1")"
    xdotool mousemove --sync $((geometry[0] + $2)) $((geometry[1] + $3)) click 1
    wait_idle
}

# Counts each password of the secrets file in the core, as UTF-8 and as UTF-16LE; prints
# "UTF8 UTF16" totals and one "name:UTF8/UTF16" field for each password found.
count_in_core() {
    python3 - "$1" "$work/secrets" <<'EOF'
import mmap, sys
core, secrets = sys.argv[1], sys.argv[2]
with open(secrets, encoding="utf-8") as f:
    named = [line.rstrip("\n").split("\t", 1) for line in f if line.strip()]
with open(core, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as image:
    def count(needle):
        n, at = 0, image.find(needle)
        while at != -1:
            n, at = n + 1, image.find(needle, at + 1)
        return n
    total8 = total16 = 0
    found = []
    for name, secret in named:
        u8, u16 = count(secret.encode("utf-8")), count(secret.encode("utf-16-le"))
        total8, total16 = total8 + u8, total16 + u16
        if u8 or u16:
            found.append(f"{name}:{u8}/{u16}")
print(total8, total16, " ".join(found))
EOF
}

take_core() {
    rm -f "$work/core".*
    # -a: every mapping, also those the program excludes from core dumps (MADV_DONTDUMP), which
    # an attacker reading the process's memory would see as well.
    gcore -a -o "$work/core" "$app_pid" >/dev/null 2>&1
    local file
    file=$(ls "$work"/core.* 2>/dev/null | head -n 1)
    [ -n "$file" ] || return 1
    count_in_core "$file"
    rm -f "$file"
}

# Random distinctive passwords, one file each for typing, and the list of them all for counting.
# The new password an edit gives the first entry is its old one with a suffix, so counting the old
# one also counts the new one.
make_secrets() {
    python3 - "$work" <<'EOF'
import secrets, string, sys, os
work = sys.argv[1]
letters = string.ascii_letters + string.digits
def fresh(n):
    return "".join(secrets.choice(letters) for _ in range(n))
# Lengths of typed master passwords and of generated and pasted keys: a longer text sits in a
# larger heap block, which the allocator hands out again less soon.
values = {"master": fresh(32), "entry1": fresh(64), "entry2": fresh(40), "entry3": fresh(100),
          "suffix": fresh(6)}
os.umask(0o077)
for name, value in values.items():
    with open(os.path.join(work, name), "w", encoding="utf-8") as f:
        f.write(value)
with open(os.path.join(work, "secrets"), "w", encoding="utf-8") as f:
    for name in ("master", "entry1", "entry2", "entry3"):
        f.write(f"{name}\t{values[name]}\n")
    f.write(f"entry1-edited\t{values['entry1'] + values['suffix']}\n")
EOF
}

start_window() {
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work/home" QT_QPA_PLATFORM=xcb \
        DISPLAY=":$display" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    xdotool search --sync --onlyvisible --pid "$app_pid" --name Keyhollow >/dev/null
    local id
    id=$(xdotool search --onlyvisible --pid "$app_pid" --name Keyhollow | tail -n 1)
    xdotool windowsize --sync "$id" 1200 800 windowmove --sync "$id" 0 0 windowfocus --sync "$id"
    wait_idle
}

stop_window() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=$(head -n 1 "$work/display")
export DISPLAY=":$display"

failures=0
for run in $(seq 1 "$runs"); do
    rm -rf "$work/data" "$work/config" "$work/home"
    mkdir -p "$work/data" "$work/config" "$work/home"
    make_secrets
    vault="$work/data/Keyhollow/vault.khw"

    # The vault: created in the window (the command-line tool opens existing vaults only), then
    # three entries added with the command-line tool.
    start_window
    type_secret "$work/master"
    keys Tab
    type_secret "$work/master"
    keys Return
    stop_window
    for n in 1 2 3; do
        printf '%s\n%s\n' "$(cat "$work/master")" "$(cat "$work/entry$n")" |
            "$cli" --vault "$vault" add "Entry $n" --username "user$n" --password >/dev/null 2>>"$work/cli.log"
    done

    # The session under test: unlock with the master password shown, show, copy and edit
    # entries, lock. Every password is shown in clear somewhere.
    start_window
    click_in Keyhollow 747 413                 # the lock screen's eye
    type_secret "$work/master"
    keys Return
    keys Down                                  # the first entry
    keys ctrl+shift+c                          # copies its password
    click_in Keyhollow 1098 249                # shows it in the details pane (the eye)
    keys ctrl+e                                # the entry dialog
    click_in "Edit entry" 335 260              # shows the password there (the eye)
    click_in "Edit entry" 150 260              # into the password box
    keys End
    type_secret "$work/suffix"                 # edits it
    keys Return                                # saves
    keys Down                                  # the second entry, shown and copied
    click_in Keyhollow 1098 249
    keys ctrl+shift+c
    keys Down                                  # the third, shown in its dialog, cancelled
    keys ctrl+e
    click_in "Edit entry" 335 260
    keys Escape

    if ! before=$(take_core); then
        echo "run $run: gcore could not attach" >&2
        failures=$((failures + 1))
        stop_window
        continue
    fi
    keys ctrl+l
    sleep 1
    wait_idle
    after=$(take_core)
    [ -n "${KEEP_WORK:-}" ] && import -window root "$work/run$run.png"
    stop_window

    # The edit reached the file: the window took the keystrokes.
    edited=$(printf '%s\n' "$(cat "$work/master")" |
        "$cli" --vault "$vault" show "Entry 1" --field password 2>/dev/null |
        python3 -c 'import sys; print(sys.stdin.read().rstrip("\n") == open(sys.argv[1]).read() + open(sys.argv[2]).read())' \
            "$work/entry1" "$work/suffix")

    read -r before8 before16 _ <<<"$before"
    read -r after8 after16 found <<<"$after"
    verdict=ok
    if [ "$edited" != True ] || [ $((before8 + before16)) -eq 0 ]; then
        verdict="INVALID (no password found while unlocked: the window was not driven)"
        failures=$((failures + 1))
    elif [ $((after8 + after16)) -ne 0 ]; then
        verdict="FOUND $found"
        failures=$((failures + 1))
    fi
    printf 'run %2d: unlocked %3d UTF-8 %3d UTF-16LE | locked %d UTF-8 %d UTF-16LE  %s\n' \
        "$run" "$before8" "$before16" "$after8" "$after16" "$verdict"
done

echo "$((runs - failures)) of $runs runs left no password in memory after the lock"
[ "$failures" -eq 0 ]
