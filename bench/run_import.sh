#!/bin/sh
# The relation file import beside a plain SQLite load of the same 1,000,000 lines.
# Usage: bench/run_import.sh BUILD_DIR [LINES [OTHER_BUILD_DIR [ROUNDS]]]
# With a second build (another version of the program), both run in turn, ROUNDS times
# (2 unless given), each beside its own plain load, so that their figures come from one run.
set -eu
build=${1:-build}
lines=${2:-1000000}
other=${3:-}
rounds=${4:-2}
if [ -z "$other" ]; then
    "$build/bench/bench_import" --lines "$lines"
    exit 0
fi
i=1
while [ "$i" -le "$rounds" ]; do
    echo "== $other, round $i"
    "$other/bench/bench_import" --lines "$lines"
    echo "== $build, round $i"
    "$build/bench/bench_import" --lines "$lines"
    i=$((i + 1))
done
