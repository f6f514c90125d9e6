#!/bin/sh
# Impact walk benchmark: generates the relation file (once), imports it into a repository
# with quorvane-cli (once) and times the complete and the depth-first walk beside a recursive
# CTE.
# Usage: bench/run_impact.sh BUILD_DIR [ROWS]
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
repo="$work/impact_repo_$rows"
if [ ! -f "$repo/QuorvaneBaseDB.DB" ]; then
    "$build/quorvane-cli" create "$repo" >/dev/null
    "$build/quorvane-cli" import "$repo" "$file" >/dev/null
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
exec "$build/bench/impact_walk_bench" --repo "$repo"
