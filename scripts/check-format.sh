#!/usr/bin/env bash
# Fails when a tracked C++ source or header differs from what clang-format
# makes of it with the repository's .clang-format. Changes nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror
