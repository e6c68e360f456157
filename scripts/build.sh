#!/usr/bin/env bash
# Configures and builds into build/ (the program lands in build/bin).
#   scripts/build.sh [--target NAME]... [cmake configure options]
# Without --target everything is built, the tests too when they are on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
while [ $# -ge 2 ] && [ "$1" = --target ]; do
  targets+=(--target "$2")
  shift 2
done
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja "$@" >/dev/null
cmake --build "$root/build" "${targets[@]}"
