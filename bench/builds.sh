#!/bin/bash
# builds.sh OLD NEW: two builds' level builds side by side under hyperfine,
# in memory alone (--no-cache): the classic compact build, thirteen by sixes
# and fourteen by sixes (3.9 GB at its peak). Prints the machine line, then
# each build's medians and the ratio NEW / OLD.
set -euo pipefail
old=${1:?usage: builds.sh OLD NEW}
new=${2:?usage: builds.sh OLD NEW}
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sh "$here/machine.sh"
run() {  # run NAME RUNS ARGUMENTS
  hyperfine -N --style none --warmup 1 --runs "$2" --export-json "$dir/$1.json" \
    -n "old $1" "$old/solver levels $3 --no-cache" -n "new $1" "$new/solver levels $3 --no-cache" > /dev/null
}
run 12-6 11 "--pieces 12 --window 6"
run 13-6 5 "--pieces 13 --window 6"
run 14-6 3 "--pieces 14 --window 6"
python3 "$here/medians.py" "$dir"/{12-6,13-6,14-6}.json
