#!/usr/bin/env bash
# Builds the test programs of the named folders of tests/ (all of them when
# none is named) with AddressSanitizer and UndefinedBehaviorSanitizer (the
# CMake preset "asan", into build-asan) and runs their tests.
#   scripts/test-asan.sh [folder...]     e.g. scripts/test-asan.sh claims medical
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake --preset asan >/dev/null
if [ $# -eq 0 ]; then
  cmake --build --preset asan
  ctest --preset asan
  exit
fi
targets=()
labels=()
for folder in "$@"; do
  targets+=(--target "tvn_tests_$folder")
  labels+=("$folder")
done
cmake --build --preset asan "${targets[@]}"
# Each folder's tests carry its name as their label.
ctest --preset asan -L "^($(IFS='|'; echo "${labels[*]}"))\$"
