#!/bin/sh
# Path finder benchmark: generates the relation file (once), builds the repository (once) and
# times the shortest chain between entities 4, 7 and 10 relations apart beside a recursive CTE.
# Usage: bench/run_path.sh BUILD_DIR [ROWS]
set -eu
build=${1:-build}
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
exec "$build/bench/path_bench" --relations "$file" --repo "$work/path_$rows"
