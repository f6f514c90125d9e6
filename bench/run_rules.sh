#!/bin/sh
# Architecture rules benchmark: generates the relation file (once), builds the repository (once)
# and times quorvane-cli check with 1,000 forbid and only rules and 20 forbid-reach rules, the
# two sets apart and together, beside the same forbid and only rules run by the sqlite3 shell.
# Usage: bench/run_rules.sh BUILD_DIR [ROWS]
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
cli="$build/quorvane-cli"
repo="$work/rules_$rows"
if [ ! -f "$repo/QuorvaneBaseDB.DB" ]; then
    rm -rf "$repo"
    "$cli" create "$repo" >/dev/null
    "$cli" import "$repo" "$file" >/dev/null
fi
rules="$work/rules_$rows.txt"
python3 "$here/make_rules.py" "$repo" "$rules" "$work/rules_$rows.sql"
grep -v '^forbid-reach' "$rules" > "$work/rules_plain.txt"
grep '^forbid-reach' "$rules" > "$work/rules_reach.txt"

timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f %e_s_%M_KiB"
run() { # label rules-file
    best=""
    for round in 1 2 3; do
        $timer "$cli" check "$repo" --rules "$2" --csv "$work/violations.csv" 2> "$work/check.err" || true
        line=$(tail -n 1 "$work/check.err")
        [ -z "$best" ] && best=$line || best="$best / $line"
    done
    echo "$1: $(head -n 1 "$work/check.err"); $best"
}
echo "nproc: $(nproc)"
run "1000 forbid and only rules" "$work/rules_plain.txt"
run "20 forbid-reach rules" "$work/rules_reach.txt"
run "all 1020 rules" "$rules"
for round in 1 2 3; do
    $timer sqlite3 "$repo/QuorvaneBaseDB.DB" < "$work/rules_$rows.sql" > /dev/null 2> "$work/sqlite.err"
    echo "sqlite3 shell, the 1000 forbid and only rules with GLOB: $(tail -n 1 "$work/sqlite.err")"
done
