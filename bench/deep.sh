#!/bin/sh
# deep.sh BUILD CACHE [COUNT] [SHAPES]: the search on COUNT (5) uniformly
# random reachable patterns of each shape ("17/6 20/6 ..."), the same ones
# for every figure. Whole `solver solve` processes, each timed by hyperfine,
# with the databases in CACHE (an XDG_CACHE_HOME: put the deep ones there
# first, which takes minutes a shape); then search_bench's nodes and rate a
# core (processor time, so that a loaded machine slows the rate less) on the
# quick databases and on the deep ones; and the plain one-thread IDA* over
# byte databases of the quick ones' pieces (plain_ida, within TIMEOUT, 300
# s): the search's rate a core over the plain one's, on the same patterns.
build=$1
cache=$2
count=${3:-5}
shapes=${4:-"17/6 18/6 20/6"}
limit=${TIMEOUT:-300}
[ -n "$build" ] && [ -n "$cache" ] || { echo "usage: deep.sh BUILD CACHE [COUNT] [SHAPES]" >&2; exit 2; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$cache"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
most() { sort -g | tail -n 1; }
rate() { tail -n 1 "$1" | sed 's/.*; \([0-9.]*\) M nodes\/s a core.*/\1/'; }
nodes() { grep -v '^#' "$1" | cut -f3 | median; }
sh "$(dirname "$0")/machine.sh"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| shape | deep on disk, MB | solve process: median, s | slowest, s | nodes, quick | nodes, deep | M nodes/s a core, quick | deep | over plain IDA*, quick |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for shape in $shapes; do
  pieces=${shape%/*}
  window=${shape#*/}
  "$build/bench/search_bench" "$pieces" "$window" "$count" 1 > "$dir/quick"
  "$build/bench/search_bench" "$pieces" "$window" "$count" 1 deep > "$dir/deep"
  disk=$(du -m "$cache/solver/distances-$pieces-$window".placed-2-3-4-5-6-7-8-9 2> /dev/null | cut -f1)
  grep -v '^#' "$dir/quick" | cut -f1 > "$dir/patterns"
  n=0
  while IFS= read -r pattern; do
    n=$((n + 1))
    hyperfine --runs 1 --style none --export-json "$dir/$n.json" \
      "$build/solver solve --pieces $pieces --window $window $pattern" > /dev/null 2>&1
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$dir/$n.json"
  done < "$dir/patterns" > "$dir/process"
  timeout "$limit" "$build/bench/plain_ida" "$pieces" "$window" "$count" 1 > "$dir/plain"
  plain=$(grep -v '^#' "$dir/plain" | awk -F '\t' '{ n += $3; s += $4 } END { if (s > 0) print n / s / 1e6 }')
  ratio="none within $limit s"
  [ -n "$plain" ] && ratio=$(echo "$(rate "$dir/quick") / $plain" | bc -l | xargs printf '%.1f')
  process=$(median < "$dir/process" | xargs printf '%.3f')
  slowest=$(most < "$dir/process" | xargs printf '%.3f')
  echo "| $shape | ${disk:-none} | $process | $slowest | $(nodes "$dir/quick") |" \
    "$(nodes "$dir/deep") | $(rate "$dir/quick") | $(rate "$dir/deep") | $ratio |"
done
