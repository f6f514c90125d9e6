#!/bin/sh
# The viewer frame on a 50 MB source file beside a plain text edit.
# Usage: bench/run_viewer.sh BUILD_DIR
set -eu
build=${1:-build}
QT_QPA_PLATFORM=offscreen "$build/bench/bench_viewer" 50
