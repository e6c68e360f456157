#!/usr/bin/env bash
# Builds the program (with the files it reads beside it: data.tvn, empty.tvn,
# nholiday.dat; not the tests) and starts it from its own folder (build/bin).
#
# The program is built in build/ as that folder is configured: a fresh
# folder gets the defaults (-O2, sources in batches of sixteen, the quicker
# clean build); after scripts/test.sh it keeps the test build's settings
# (-O1, file by file), so that going from one script to the other rebuilds
# only what changed. build/bin holds the database, which both share.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target tavenna
exec "$root/build/bin/tavenna"
