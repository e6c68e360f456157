#!/usr/bin/env bash
# Builds Tavenna with its tests (at -O1, every warning an error) and runs
# every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DTVN_BUILD_TESTS=ON -DTVN_BUILD_BENCHMARKS=ON -DTVN_WARNINGS_AS_ERRORS=ON -DTVN_OPTIMISATION=-O1
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
