#!/bin/sh
# The relation file import beside a plain SQLite load of the same 1,000,000 lines.
# Usage: bench/run_import.sh BUILD_DIR [LINES [OTHER_BUILD_DIR [ROUNDS]]]
# With a second build (another version of the program), both run in turn, ROUNDS times
# (2 unless given), each beside its own plain load, so that their figures come from one run.
#
# With REFERENCE=1 (or REFERENCE=PATH_TO_load_baseline) it times `quorvane-cli import` of
# gen_relations.py's file of LINES lines (--seed 1) into a new repository beside the reference
# load of the same file, alternating, ROUNDS times, and prints their ratio; the reference is
# built from ANCHORS (the folder of load_baseline.cpp) into the work folder. CORES (a list for
# taskset, e.g. 0,1) holds both programs to those cores.
set -eu
build=${1:-build}
lines=${2:-1000000}
other=${3:-}
rounds=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)

if [ -n "${REFERENCE:-}" ]; then
    work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench}
    mkdir -p "$work"
    reference=$REFERENCE
    if [ "$reference" = 1 ]; then
        anchors=${ANCHORS:-$here/../../shared/bench-anchors}
        reference=$work/anchors/load_baseline
        [ -x "$reference" ] || OUT="$work/anchors" sh "$anchors/build.sh" >/dev/null
    fi
    file="$work/gen_relations_$lines.csv"
    [ -f "$file" ] || python3 "$here/gen_relations.py" "$lines" "$file" --seed 1 2>/dev/null
    pin=""
    [ -n "${CORES:-}" ] && pin="taskset -c $CORES"
    echo "machine: $(nproc) cores${CORES:+, held to cores $CORES}; $lines lines ($(du -mL "$file" | cut -f1) MB)"
    cli=$(cd "$build" && pwd)/quorvane-cli
    i=1
    ours() {
        repo="$work/import_repo_$lines"
        rm -rf "$repo"
        "$cli" create "$repo" >/dev/null
        t0=$(date +%s.%N)
        $pin "$cli" import "$repo" "$file" >"$work/import_$lines.out"
        t1=$(date +%s.%N)
        ours=$(echo "$t1 - $t0" | bc)
        rows=$(sqlite3 "$repo/QuorvaneBaseDB.DB" "select count(*) from QuorvaneBaseDB" 2>/dev/null || echo "?")
        size=$(du -m "$repo" | cut -f1)
    }
    theirs() {
        ref=$($pin "$reference" "$file" "$work/reference_$lines.db" | sed -n 's/^RESULT .* wall_s=\([0-9.]*\) .*/\1/p')
        rm -f "$work/reference_$lines.db"
    }
    i=1
    while [ "$i" -le "$rounds" ]; do
        load=$(uptime | sed 's/.*load average: //')
        # The two take turns at going first.
        if [ $((i % 2)) -eq 1 ]; then ours; theirs; else theirs; ours; fi
        printf 'round %d (load %s): quorvane-cli import %.2f s (%s rows, %s MB), load_baseline %.2f s, ratio %.2f\n' \
            "$i" "$load" "$ours" "$rows" "$size" "$ref" "$(echo "$ref / $ours" | bc -l)"
        i=$((i + 1))
    done
    exit 0
fi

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
