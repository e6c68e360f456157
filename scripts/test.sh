#!/usr/bin/env bash
# Builds Tavenna with its tests (at -O1, every warning an error) and runs
# every test.
#
# On a developer's machine each source file is compiled on its own, so that
# a file that does not compile alone fails at once, an edit recompiles that
# file only, and build/compile_commands.json names every file for the
# editor. CI (the environment variable CI set, as .ci/run does) compiles
# each target's sources in batches of sixteen, the quicker clean build
# (CMakeLists.txt has the figures).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${CI:-}" ]; then
  unity=ON
else
  unity=OFF
fi
"$root/scripts/build.sh" -DTVN_BUILD_TESTS=ON -DTVN_BUILD_BENCHMARKS=ON -DTVN_WARNINGS_AS_ERRORS=ON -DTVN_OPTIMISATION=-O1 \
  -DTVN_UNITY_BUILD=$unity
cd "$root/build"
# One test more than cores: several tests wait seconds on another program's
# hold of a file, and the extra one keeps the cores busy meanwhile.
ctest --output-on-failure -j"$(($(nproc) + 1))" --timeout 600
