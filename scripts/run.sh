#!/usr/bin/env bash
# Builds the program (with the files it reads beside it: data.tvn, empty.tvn,
# nholiday.dat; not the tests) and starts it from its own folder (build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target tavenna -DTVN_OPTIMISATION=-O2
exec "$root/build/bin/tavenna"
