#!/bin/sh
# The relation file import beside a plain SQLite load of the same 1,000,000 lines.
# Usage: bench/run_import.sh BUILD_DIR
set -eu
build=${1:-build}
"$build/bench/bench_import" --lines 1000000
