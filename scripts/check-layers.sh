#!/usr/bin/env bash
# Fails when a folder includes a header of a layer above it, or of a peer on
# its own line, in the order of cmake/layers.txt. The tests of a folder
# (tests/<folder>/...) are held to the rule of that folder; other files
# (tests/support, the benchmarks) are not checked. Changes nothing.
#   scripts/check-layers.sh [file...]   (default: every tracked .cpp and .h)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A rank
n=0
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%%#*}
  read -r -a folders <<<"$line"
  [ ${#folders[@]} -eq 0 ] && continue
  n=$((n + 1))
  for folder in "${folders[@]}"; do
    rank[$folder]=$n
  done
done <cmake/layers.txt

# The layer a path lies in: the longest listed folder that begins it, or "".
declare -A layer_cache
layer_of() {
  local dir=${1%/*} best='' folder
  if [ -n "${layer_cache[$dir]+x}" ]; then
    layer=${layer_cache[$dir]}
    return
  fi
  for folder in "${!rank[@]}"; do
    case $dir/ in
    "$folder"/*) [ ${#folder} -gt ${#best} ] && best=$folder ;;
    esac
  done
  layer_cache[$dir]=$best
  layer=$best
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

bad=0
for file in "${files[@]}"; do
  layer_of "${file#tests/}"
  own=$layer
  [ -z "$own" ] && continue
  while IFS=: read -r lineno text; do
    inc=${text#*[\"<]}
    inc=${inc%%[\">]*}
    layer_of "$inc"
    [ -z "$layer" ] && continue
    if [ "$layer" != "$own" ] && [ "${rank[$layer]}" -ge "${rank[$own]}" ]; then
      if [ "${rank[$layer]}" -eq "${rank[$own]}" ]; then
        why="a peer of $own"
      else
        why="above $own"
      fi
      echo "$file:$lineno: includes $inc, of $layer, $why (cmake/layers.txt)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done
if [ $bad -ne 0 ]; then
  echo "check-layers: a folder includes a layer above it" >&2
fi
exit $bad
