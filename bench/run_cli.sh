#!/bin/sh
# The import and the impact walks as a user's pipeline runs them: through quorvane-cli, on a
# generated portfolio, beside what a user would otherwise write with the sqlite3 shell.
# Usage: bench/run_cli.sh BUILD_DIR [LINES]
set -eu
build=$(cd "${1:-build}" && pwd)
lines=${2:-1000000}
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench-cli}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/quorvane-cli"
mkdir -p "$work"
file="$work/portfolio_$lines.csv"
[ -f "$file" ] || python3 "$here/generate_relations.py" --lines "$lines" --repeat-fraction 0.10 "$file"
repo="$work/repo_$lines"
rm -rf "$repo"
"$cli" create "$repo" >/dev/null

now() { python3 -c 'import time; print(time.monotonic())'; }
elapsed() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$2"; }

# Peak memory of the import, when GNU time is there.
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f %M"
t0=$(now)
$timer "$cli" import "$repo" "$file" > "$work/import.out" 2> "$work/import.err" || true
t1=$(now)
rows=$(sqlite3 "$repo/QuorvaneBaseDB.DB" "select count(*) from QuorvaneBaseDB")
secs=$(elapsed "$t0" "$t1")
echo "import: $lines lines -> $rows rows in $secs s ($(python3 -c "print(int($rows / $secs))") rows/s)"
[ -n "$timer" ] && echo "import: peak memory $(tail -n 1 "$work/import.err") KiB"

db="$repo/QuorvaneBaseDB.DB"
src=$(sqlite3 -separator ' ' "$db" "select Source_Type, Source_Name from QuorvaneBaseDB group by 1, 2 order by count(*) desc limit 1")
tgt=$(sqlite3 -separator ' ' "$db" "select Target_Type, Target_Name from QuorvaneBaseDB group by 1, 2 order by count(*) desc limit 1")

walk() { # direction type name max
    t0=$(now)
    n=$("$cli" impact "$repo" "$1" --type "$2" --name "$3" --depth 10 --max "$4" --csv - 2>/dev/null | tail -n +3 | wc -l)
    t1=$(now)
    echo "$n $(elapsed "$t0" "$t1")"
}
cte() { # join-from join-to type name
    quoted=$(printf %s "$4" | sed "s/'/''/g")
    t0=$(now)
    n=$(sqlite3 "$db" "with recursive reach(t, n, d) as (select $3, '$quoted', 0 union
        select r.$2_Type, r.$2_Name, d + 1 from QuorvaneBaseDB r join reach on r.$1_Type = t and r.$1_Name = n
        where d < 10) select count(*) from (select distinct t, n from reach where d > 0)")
    t1=$(now)
    echo "$n $(elapsed "$t0" "$t1")"
}

set -- $src; stype=$1; sname=$2
set -- $tgt; ttype=$1; tname=$2
echo "widest source: $stype $sname; most used target: $ttype $tname"
for max in 100000 2000000000; do
    set -- $(walk --fwd "$stype" "$sname" "$max"); echo "forward walk, max $max: $1 results in $2 s"
    set -- $(walk --bwd "$ttype" "$tname" "$max"); echo "backward walk, max $max: $1 results in $2 s"
done
set -- $(cte Source Target "$stype" "$sname"); echo "forward recursive CTE: $1 entities in $2 s"
set -- $(cte Target Source "$ttype" "$tname"); echo "backward recursive CTE: $1 entities in $2 s"
