#!/usr/bin/env bash
# Builds the program (with the database files beside it, not the tests) and
# starts it from its own folder (build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target tavenna
exec "$root/build/bin/tavenna"
