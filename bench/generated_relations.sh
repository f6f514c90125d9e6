# Sourced by the run scripts of the benchmarks on the generated portfolio, with rows and here
# (this folder) set: sets work and file, the relation file of rows lines without repeats, which
# is generated once.
work=${BENCH_WORK:-${TMPDIR:-/tmp}/quorvane-bench}
mkdir -p "$work"
file="$work/relations_$rows.csv"
[ -f "$file" ] || python3 "$here/generate_relations.py" --lines "$rows" --repeat-fraction 0 "$file"
