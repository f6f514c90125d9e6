#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (with the PostgreSQL server and Qt's driver
# for it) and the screenshots need, when missing; with the argument "fuzz" also clang for the
# fuzz targets. With "--list" it prints the packages, one a line, and installs nothing.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql libgl-dev
          libgraphviz-dev pkg-config libsqlite3-dev qt6-svg-dev
          sqlite3 xvfb xauth clang-format python3 poppler-utils)
[ "${1:-}" = fuzz ] && packages+=(clang)
if [ "${1:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
