#!/bin/sh
# Impact walk benchmark: generates the relation file (once), builds the repository (once)
# and times the walks beside a recursive CTE. Usage: bench/run_impact.sh BUILD_DIR [ROWS]
set -eu
build=${1:-build}
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
exec "$build/bench/impact_walk_bench" --relations "$file" --repo "$work/repo_$rows"
