#!/bin/sh
# many_lines.sh OLD NEW [RUNS] [COUNT] [SHAPE]: two builds' `solver solve`
# of COUNT (30) uniformly random patterns of SHAPE (17/6), a searched shape,
# piped in as lines, its quick databases already in a cache of its own.
# Timed by hyperfine as whole processes in RUNS (9) alternated pairs, old
# then new; prints the machine line, each build's median wall and processor
# time and the medians of the pairs' ratios, new / old. The answers of the
# two are compared first.
set -eu
old=${1:?usage: many_lines.sh OLD NEW [RUNS] [COUNT] [SHAPE]}
new=${2:?usage: many_lines.sh OLD NEW [RUNS] [COUNT] [SHAPE]}
runs=${3:-9}
count=${4:-30}
shape=${5:-17/6}
pieces=${shape%/*}
window=${shape#*/}
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
sh "$here/machine.sh"
"$new/solver" random --pieces "$pieces" --window "$window" --count "$count" --seed 1 --no-answers > "$dir/lines"
"$old/solver" solve --pieces "$pieces" --window "$window" < "$dir/lines" > "$dir/old"
"$new/solver" solve --pieces "$pieces" --window "$window" < "$dir/lines" > "$dir/new"
cmp -s "$dir/old" "$dir/new" || { echo "the two builds' answers differ"; exit 1; }
i=0
while [ $i -lt "$runs" ]; do
  hyperfine --style none --runs 1 --export-json "$dir/pair$i.json" \
    -n old "$old/solver solve --pieces $pieces --window $window < $dir/lines > /dev/null" \
    -n new "$new/solver solve --pieces $pieces --window $window < $dir/lines > /dev/null" > /dev/null
  i=$((i + 1))
done
echo
echo "$count lines of $shape, $runs pairs:"
/usr/bin/python3 - "$dir"/pair*.json << 'EOF'
import json
import statistics
import sys

wall = {"old": [], "new": []}
cpu = {"old": [], "new": []}
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as file:
        for result in json.load(file)["results"]:
            wall[result["command"]].append(result["times"][0])
            cpu[result["command"]].append(result["user"] + result["system"])
print("| build | wall, s | processor, s |")
print("|---|---:|---:|")
for build in ("old", "new"):
    print(f"| {build} | {statistics.median(wall[build]):.3f} | {statistics.median(cpu[build]):.3f} |")
for name, times in (("wall", wall), ("processor", cpu)):
    ratio = [b / a for a, b in zip(times["old"], times["new"])]
    print(f"\nnew / old {name} time, the median of the pairs: {statistics.median(ratio):.3f} "
          f"(from {min(ratio):.3f} to {max(ratio):.3f})")
EOF
