#!/usr/bin/env bash
# Runs cmake with the arguments given, quietly: its output is shown only when it fails, so that
# the line naming a missing package is not lost.
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/quorvane-configure.XXXXXX")
trap 'rm -f "$log"' EXIT
cmake "$@" >"$log" 2>&1
status=$?
[ "$status" -eq 0 ] && exit 0
cat "$log" >&2
echo "cmake failed (exit status $status); scripts/install-deps.sh installs the packages the build needs" >&2
exit "$status"
