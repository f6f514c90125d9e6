#!/usr/bin/env bash
# Fails, listing the differences, when a C++ source is not formatted as .clang-format says.
# Usage: scripts/check-format.sh [SOURCE_DIR]   (fix with: clang-format -i FILE...)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/install-deps.sh)"; exit 1; }
find base widgets store tools import tree impact export app cli tests bench fuzz \
     -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror
