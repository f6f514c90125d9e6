#!/bin/sh
# Relation tree benchmark: builds its repository (once) and opens two groups of ROWS rows and a
# further node in the tree they make, in a repository of TOTAL relations.
# Usage: bench/run_tree.sh BUILD_DIR [ROWS] [TOTAL]
set -eu
build=${1:-build}
rows=${2:-100000}
total=${3:-1000000}
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench}
mkdir -p "$work"
exec "$build/bench/tree_bench" --repo "$work/tree_${rows}_$total" --rows "$rows" --total "$total"
