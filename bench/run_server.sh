#!/bin/sh
# The repository on a PostgreSQL server beside the repository directory, on one machine, with
# a private server of its own (scripts/pg-test-server.sh: a new cluster on 127.0.0.1, stopped
# and removed at the end):
#   a. quorvane-cli import of the generated ROWS-line file into a directory and into a schema
#      of the server, ROUNDS times in turn;
#   b. four quorvane-cli import runs started together, of a quarter of the file each, into one
#      schema, against the one import of the whole file;
#   c. the depth-10 impact walks (bench/impact_walk_bench) on the directory and on the schema.
# Usage: bench/run_server.sh BUILD_DIR [ROWS [ROUNDS]]
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
rounds=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
cli="$build/quorvane-cli"
server="$here/../scripts/pg-test-server.sh"
state="$work/server-state"
bash "$server" start "$state" >/dev/null
trap 'bash "$server" stop "$state"' EXIT INT TERM
url=$(cat "$state/url")
schema_url() { echo "$url?schema=$1"; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
rows_in() {
    case "$1" in
    postgresql://*) psql -Atqc "select count(*) from $2.quorvanebasedb" "$url" ;;
    *) sqlite3 "$1/QuorvaneBaseDB.DB" "select count(*) from QuorvaneBaseDB" ;;
    esac
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "file: $file ($rows lines)"
echo

echo "a. import of the whole file"
i=1
while [ "$i" -le "$rounds" ]; do
    dir="$work/server_bench_dir"
    rm -rf "$dir"
    "$cli" create "$dir" >/dev/null
    start=$(now)
    "$cli" import "$dir" "$file" >/dev/null
    file_s=$(since "$start")
    target=$(schema_url "whole$i")
    "$cli" create "$target" >/dev/null
    start=$(now)
    "$cli" import "$target" "$file" >/dev/null
    server_s=$(since "$start")
    echo "round $i: directory ${file_s} s ($(rows_in "$dir") rows), server ${server_s} s" \
        "($(rows_in "$target" "whole$i") rows): the server at $(ratio "$file_s" "$server_s") of the directory's speed"
    i=$((i + 1))
done
echo

echo "b. four imports of a quarter each, started together, into one schema"
parts="$work/server_bench_parts_$rows"
rm -rf "$parts"
mkdir -p "$parts"
split -l $(((rows + 3) / 4)) -d "$file" "$parts/part"
target=$(schema_url together)
"$cli" create "$target" >/dev/null
start=$(now)
pids=""
for part in "$parts"/part*; do
    "$cli" import "$target" "$part" >"$part.out" 2>&1 &
    pids="$pids $!"
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done
together_s=$(since "$start")
[ "$status" -eq 0 ] || { echo "an import failed:"; cat "$parts"/*.out; exit 1; }
echo "four together: ${together_s} s ($(rows_in "$target" together) rows); one import of the whole:" \
    "${server_s} s ($(rows_in "$(schema_url "whole$rounds")" "whole$rounds") rows);" \
    "the four at $(ratio "$server_s" "$together_s") of the one's speed"
rm -rf "$parts"
echo

echo "c. impact walks at depth 10"
echo "-- directory"
"$build/bench/impact_walk_bench" --repo "$dir" | tee "$work/server_bench_walk_dir.txt"
echo "-- server"
"$build/bench/impact_walk_bench" --repo "$(schema_url "whole$rounds")" |
    sed "s|$url|postgresql://...|g" | tee "$work/server_bench_walk_server.txt"
# The walks without a limit, best of three, from the two outputs.
best() { grep "$2, $3 | no limit, best of 3" "$1" | sed 's/.*best of 3 | \([0-9.]*\) ms.*/\1/'; }
for walk in "forward from widest source" "backward from most used target"; do
    for kind in complete depth-first; do
        d=$(best "$work/server_bench_walk_dir.txt" "$walk" "$kind")
        s=$(best "$work/server_bench_walk_server.txt" "$walk" "$kind")
        echo "$walk, $kind: directory $d ms, server $s ms: the server takes $(ratio "$s" "$d") times as long"
    done
done
