#!/usr/bin/env bash
# Builds Tavenna and starts it from its own folder (build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/bin/tavenna"
