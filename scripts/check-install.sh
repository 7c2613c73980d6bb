#!/usr/bin/env bash
# Installs a build into a scratch folder with cmake --install, as a user or a package would, and
# checks what was installed: the hardening of the keyhollow binary (readelf), the launcher entry
# (desktop-file-validate), the vault file's MIME type (update-mime-database, then the type as the
# database knows it) and the AppStream metainfo (appstreamcli, without the network).
#     bash scripts/check-install.sh [BUILD-FOLDER]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
binary="$stage/usr/bin/keyhollow"
desktop="$stage/usr/share/applications/keyhollow.desktop"
metainfo="$stage/usr/share/metainfo/example.tolvenor.Keyhollow.metainfo.xml"
icon="$stage/usr/share/icons/hicolor/scalable/apps/keyhollow.svg"
mimetype="$stage/usr/share/mime/packages/keyhollow-vault.xml"

status=0
for file in "$binary" "$desktop" "$metainfo" "$icon" "$mimetype"; do
    if [ ! -f "$file" ]; then
        echo "check-install: cmake --install did not install ${file#"$stage"}" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || exit 1

echo "== readelf on ${binary#"$stage"}"
bash scripts/check-hardening.sh "$binary" || status=1

echo "== desktop-file-validate ${desktop#"$stage"}"
if desktop-file-validate "$desktop"; then
    echo "desktop-file-validate: no errors"
else
    status=1
fi

echo "== update-mime-database ${mimetype%/packages/*}"
# Problems with the package are reported among the progress lines, and the database is written
# all the same: any such line fails the check, and the type, the glob and the magic must be in it.
mime_errors=$(update-mime-database -V "$stage/usr/share/mime" 2>&1 | grep -iE 'error|warning|invalid|unknown' || true)
if [ -z "$mime_errors" ] && grep -q '^application/x-keyhollow-vault$' "$stage/usr/share/mime/types" &&
    grep -q ':application/x-keyhollow-vault:\*\.khw' "$stage/usr/share/mime/globs2" &&
    grep -aq 'KHWF' "$stage/usr/share/mime/magic"; then
    echo "update-mime-database: application/x-keyhollow-vault for *.khw and the magic KHWF"
else
    echo "check-install: update-mime-database did not take keyhollow-vault.xml as it should: $mime_errors" >&2
    status=1
fi
if ! grep -q '^MimeType=application/x-keyhollow-vault;$' "$desktop" || ! grep -q '^Exec=keyhollow %f$' "$desktop"; then
    echo "check-install: the launcher entry does not open application/x-keyhollow-vault files" >&2
    status=1
fi

echo "== appstreamcli validate --no-net ${metainfo#"$stage"}"
appstreamcli validate --no-net "$metainfo" || status=1

echo "== appstreamcli validate-tree --no-net (metainfo, launcher and icon together)"
appstreamcli validate-tree --no-net "$stage" || status=1

echo "== keyhollow --version with no display"
if version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --version); then
    echo "$version (exit 0)"
else
    echo "check-install: keyhollow --version failed" >&2
    status=1
fi

cli="$stage/usr/bin/keyhollow-cli"
if [ -f "$cli" ]; then
    echo "== keyhollow-cli: hardening, --version, man page, bash completion"
    bash scripts/check-hardening.sh "$cli" || status=1
    if version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$cli" --version); then
        echo "$version (exit 0)"
    else
        echo "check-install: keyhollow-cli --version failed" >&2
        status=1
    fi
    manpage="$stage/usr/share/man/man1/keyhollow-cli.1"
    if [ ! -f "$manpage" ] || [ -n "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)" ]; then
        echo "check-install: the man page keyhollow-cli.1 is missing or has warnings" >&2
        status=1
    fi
    if ! bash -n "$stage/usr/share/bash-completion/completions/keyhollow-cli"; then
        echo "check-install: the bash completion of keyhollow-cli is missing or not valid bash" >&2
        status=1
    fi
fi

exit "$status"
