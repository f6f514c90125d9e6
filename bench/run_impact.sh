#!/bin/sh
# Impact walk benchmark: generates the relation file (once), builds the repository (once)
# and times the walks beside a recursive CTE. Usage: bench/run_impact.sh BUILD_DIR [ROWS]
set -eu
build=${1:-build}
rows=${2:-1000000}
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
file="$work/relations_$rows.csv"
[ -f "$file" ] || python3 "$here/generate_impact_relations.py" --rows "$rows" --out "$file"
exec "$build/bench/impact_walk_bench" --relations "$file" --repo "$work/repo_$rows"
