#!/usr/bin/env bash
# Checks that a fresh machine can configure the build with what scripts/install-deps.sh
# installs, and that a missing library is named when it cannot:
# - every pkg-config module and Qt component the CMake files require comes from a Debian
#   package of that list (found with dpkg -S on this machine);
# - configuring with an empty pkg-config path fails and its output names the missing module.
# Usage: check-deps.sh SOURCE_DIR
set -uo pipefail
src=${1:?source directory}
listed=$(bash "$src/scripts/install-deps.sh" --list)
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

owner() { dpkg -S "$1" 2>/dev/null | head -1 | cut -d: -f1; }
needs() {
    local what=$1 file=$2 package
    package=$(owner "$file")
    if [ -z "$package" ]; then
        fail "$what: $file belongs to no installed Debian package"
    elif ! grep -qx "$package" <<<"$listed"; then
        fail "$what comes from $package, which scripts/install-deps.sh does not install"
    fi
}

modules=$(grep -rhoE --include=CMakeLists.txt --include='*.cmake' 'pkg_check_modules\([^)]*\)' "$src" \
              --exclude-dir='build*' |
          sed -E 's/pkg_check_modules\( *[^ ]+//; s/\)$//' |
          tr ' ' '\n' | grep -vE '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)?$' |
          sort -u)
[ -n "$modules" ] || fail "no pkg_check_modules found under $src"
for m in $modules; do
    pc=$(pkg-config --path "$m" 2>/dev/null)
    if [ -z "$pc" ]; then
        fail "pkg-config module $m is not installed here"
        continue
    fi
    needs "pkg-config module $m" "$pc"
done

components=$(sed -nE 's/.*find_package\(Qt6 [0-9.]* REQUIRED COMPONENTS ([^)]*)\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$components" ] || fail "no Qt6 components found in $src/CMakeLists.txt"
qtdir=$(dirname "$(dpkg -L qt6-base-dev 2>/dev/null | grep -m1 '/cmake/Qt6Core/Qt6CoreConfig.cmake$')")
for c in $components; do
    config="$(dirname "$qtdir")/Qt6$c/Qt6${c}Config.cmake"
    if [ ! -f "$config" ]; then
        fail "Qt component $c is not installed here ($config)"
        continue
    fi
    needs "Qt component $c" "$config"
done

# Without any pkg-config module, configuring fails and says which one is missing.
work=$(mktemp -d "${TMPDIR:-/tmp}/check-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pkgconfig"
out=$(PKG_CONFIG_LIBDIR="$work/pkgconfig" PKG_CONFIG_PATH= \
      bash "$src/scripts/quiet-configure.sh" -S "$src" -B "$work/build" -G Ninja 2>&1 >/dev/null)
configured=$?
if [ "$configured" -eq 0 ]; then
    fail "configuring with an empty pkg-config path succeeded"
else
    named=0
    for m in $modules; do
        grep -q "$m" <<<"$out" && named=1
    done
    [ "$named" -eq 1 ] || fail "configuring failed without naming a missing module; its output was:
$out"
fi
[ "$status" -eq 0 ] && echo "every required library comes from a listed package; a missing one is named"
exit "$status"
