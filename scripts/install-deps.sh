#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Keyhollow need.
# Runs apt-get only when something is missing, so repeated builds stay quick and offline.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    libgtest-dev libgmock-dev libbenchmark-dev bash-completion
    libssl-dev
    libzbar-dev      # reading QR codes
    libqrencode-dev  # writing QR codes, in the tests only
    clang libclang-rt-dev
    xvfb xdotool imagemagick fonts-dejavu-core
    gdb python3      # scripts/check-secrets-after-lock.sh: gcore and the counting
    clang-format desktop-file-utils appstream
    dbus-daemon      # a private session bus for the tests of the screen-lock and sleep signals
    shared-mime-info # update-mime-database, to check the vault file's MIME type
    # the screen-reader test: a session bus, the AT-SPI registry and its Python reader
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
