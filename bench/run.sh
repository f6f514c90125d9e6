#!/bin/sh
# Runs every benchmark script of this folder (run_*.sh) against a build directory.
# Usage: bench/run.sh BUILD_DIR
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for script in "$here"/run_*.sh; do
    echo "== $(basename "$script")"
    sh "$script" "$build"
done
