#!/bin/sh
# Export benchmark: "Export relations" of the generated portfolio beside the sqlite3 shell, and the
# data ownership table of a repository of OWNS rows; the repositories are built once.
# Usage: bench/run_export.sh BUILD_DIR [ROWS] [OWNS]
set -eu
build=${1:-build}
rows=${2:-1000000}
owns=${3:-100000}
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench}/export_$rows
mkdir -p "$work"
exec "$build/bench/bench_export" "$rows" "$work" "$owns"
