#!/bin/sh
# A re-scan of part of a portfolio imported into the 1,000,000-line generated repository, once
# as a plain import and once replacing the relations of its sources, each on its own copy of
# the repository, in turn, ROUNDS times.
# Usage: bench/run_replace.sh BUILD_DIR [LINES [RESCAN_LINES [ROUNDS]]]
set -eu
build=$(cd "${1:-build}" && pwd)
lines=${2:-1000000}
rescan_lines=${3:-100000}
rounds=${4:-2}
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench-replace}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/quorvane-cli"
mkdir -p "$work"
file="$work/portfolio_$lines.csv"
[ -f "$file" ] || python3 "$here/generate_relations.py" --lines "$lines" --repeat-fraction 0.10 "$file"
# The re-scan: lines of the portfolio's first sources, of which every tenth is gone and every
# tenth has a new target, as tomorrow's scan of those programs would give.
rescan="$work/rescan_$rescan_lines.csv"
python3 - "$file" "$rescan" "$rescan_lines" <<'PY'
import sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(src, newline="") as f, open(dst, "w", newline="") as out:
    for i, line in enumerate(f):
        if i >= n:
            break
        if i % 10 == 3:
            continue
        if i % 10 == 7:
            fields = line.rstrip("\r\n").split(";")
            if len(fields) >= 5 and fields[0] != "Type":
                fields[4] += "_NEW"
            line = ";".join(fields) + "\r\n"
        out.write(line)
PY
base="$work/repo_$lines"
if [ ! -d "$base" ]; then
    "$cli" create "$base" >/dev/null
    "$cli" import "$base" "$file" >/dev/null
fi

now() { python3 -c 'import time; print(time.monotonic())'; }
elapsed() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$2"; }
run() { # label options...
    label=$1
    shift
    rm -rf "$work/copy"
    cp -r "$base" "$work/copy"
    sync
    t0=$(now)
    "$cli" import "$work/copy" "$rescan" "$@" > "$work/$label.out"
    t1=$(now)
    rows=$(sqlite3 "$work/copy/QuorvaneBaseDB.DB" "select count(*) from QuorvaneBaseDB")
    removed=$(grep -o '^[0-9]* relations removed' "$work/$label.out" || echo "0 relations removed")
    echo "$label: $(elapsed "$t0" "$t1") s, $rows rows, $removed"
}
echo "nproc: $(nproc); $(wc -l < "$rescan") lines into $(sqlite3 "$base/QuorvaneBaseDB.DB" "select count(*) from QuorvaneBaseDB") rows"
i=1
while [ "$i" -le "$rounds" ]; do
    run plain
    run replace --replace-sources
    i=$((i + 1))
done
