#!/bin/sh
# Differences and copies benchmark: generates the relation file (once) and a copy of it with 1 %
# of its lines changed, builds a repository of each (once), and times quorvane-cli diff of the
# two repositories, of the changed file against the first repository and with --affected 3,
# then quorvane-cli backup of the first repository beside cp of its file.
# Usage: bench/run_diff.sh BUILD_DIR [ROWS]
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/generated_relations.sh"
cli="$build/quorvane-cli"
changed="$work/relations_${rows}_changed.csv"
[ -f "$changed" ] || python3 "$here/change_relations.py" --fraction 0.01 "$file" "$changed"
for pair in "old:$file" "new:$changed"; do
    repo="$work/diff_${pair%%:*}_$rows"
    if [ ! -f "$repo/QuorvaneBaseDB.DB" ]; then
        rm -rf "$repo"
        "$cli" create "$repo" >/dev/null
        "$cli" import "$repo" "${pair#*:}" >/dev/null
    fi
done
old="$work/diff_old_$rows"
new="$work/diff_new_$rows"

timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f %e_s_%M_KiB"
run() { # label args...
    label=$1
    shift
    best=""
    for round in 1 2 3; do
        $timer "$cli" diff "$@" --csv "$work/diff.csv" 2> "$work/diff.err" || true
        line=$(tail -n 1 "$work/diff.err")
        [ -z "$best" ] && best=$line || best="$best / $line"
    done
    echo "$label: $(head -n 1 "$work/diff.err"); $best"
}
echo "nproc: $(nproc)"
run "diff of two repositories of $rows rows" "$old" "$new"
run "diff of the changed file against the repository" "$old" "$changed"
run "diff of two repositories with --affected 3" "$old" "$new" --affected 3
for round in 1 2 3; do
    rm -rf "$work/backup_copy" "$work/cp_copy"
    mkdir -p "$work/cp_copy"
    b=$($timer "$cli" backup "$old" "$work/backup_copy" 2>&1 >/dev/null | tail -n 1)
    c=$($timer cp "$old/QuorvaneBaseDB.DB" "$work/cp_copy/" 2>&1 | tail -n 1)
    echo "backup of $(du -m "$old/QuorvaneBaseDB.DB" | cut -f1) MB: $b; cp of the file: $c"
done
rm -rf "$work/backup_copy" "$work/cp_copy"
