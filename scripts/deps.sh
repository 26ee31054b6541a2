#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Safe to run again: it does nothing once everything is there.
set -euo pipefail

# fonts-liberation gives Liberation Sans, with the metrics of the Arial the window is laid out
# for; groff-base checks the manual page; locales holds the locale sources a CLI test builds
# de_DE from; desktop-file-utils and appstream validate the desktop entry and metainfo; dpkg-dev (with
# dpkg-shlibdeps), fakeroot, file and lintian build and check the Debian package.
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
          fonts-liberation xvfb xauth time ccache groff-base locales
          desktop-file-utils appstream dpkg-dev fakeroot file lintian)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
