#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, side by side, and prints what each
# did. A target that finds a fault leaves its input in <build>/artifacts/<target>/ and fails
# the run. Usage: run-fuzz.sh BUILD_DIR SECONDS
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
targets=(relation_file xml_model creation_script label_lines configuration)
mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$build/artifacts/$t" "$build/corpus/$t"
    args=(-max_total_time="$seconds" -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/")
    [ -f "$src/fuzz/$t.dict" ] && args+=(-dict="$src/fuzz/$t.dict")
    dirs=("$build/corpus/$t")
    [ -d "$src/fuzz/regressions/$t" ] && dirs+=("$src/fuzz/regressions/$t")
    "$build/fuzz_$t" "${args[@]}" "${dirs[@]}" >"$build/logs/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        result="ok"
    else
        result="FAULT (input in $build/artifacts/$t/, log $build/logs/$t.log)"
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
    cov=$(grep -o 'cov: [0-9]*' "$build/logs/$t.log" | tail -1)
    printf '%-16s %10s executions  %-10s corpus %4d files  %s\n' "$t" "${runs:-?}" "${cov:-}" \
        "$(ls "$build/corpus/$t" | wc -l)" "$result"
done
exit $status
