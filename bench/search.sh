#!/bin/sh
# search.sh BUILD [COUNT] [SHAPES]: the search past the tables on COUNT (9)
# uniformly random reachable patterns of each shape ("15/6 16/4 ..."), as a
# table for the README: the databases' build, a whole `solver solve` process
# for each pattern with the databases already in a cache of its own (the
# median), the search alone (median time and nodes, nodes a second), and the
# nodes of the same search guided by the plain bound, where three patterns
# end within a minute.
build=${1:-build}
count=${2:-9}
shapes=${3:-"15/6 16/4 16/6 17/6 18/6 20/6"}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
sh "$(dirname "$0")/machine.sh"
echo "| shape | pieces placed | database build, s | on disk, MB | solve process, s | search, s | nodes | M nodes/s | plain bound: nodes |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
for shape in $shapes; do
  pieces=${shape%/*}
  window=${shape#*/}
  "$build/bench/search_bench" "$pieces" "$window" "$count" 1 > "$dir/runs"
  summary=$(tail -n 1 "$dir/runs")
  build_s=$(echo "$summary" | sed 's/.*databases \([0-9.]*\) s.*/\1/')
  rate=$(echo "$summary" | sed 's/.*; \([0-9.]*\) M nodes\/s.*/\1/')
  search_s=$(grep -v '^#' "$dir/runs" | cut -f4 | median)
  nodes=$(grep -v '^#' "$dir/runs" | cut -f3 | median)
  # The databases into the cache, then one process a pattern.
  "$build/solver" solve --pieces "$pieces" --window "$window" $(seq 1 "$pieces") > /dev/null
  placed=$(ls "$XDG_CACHE_HOME/solver" | sed -n "s/^distances-$pieces-$window\.placed-//p" | tr '-' '\n' | wc -l)
  disk=$(du -m "$XDG_CACHE_HOME/solver/distances-$pieces-$window".placed-* | cut -f1 | paste -sd+ | bc)
  grep -v '^#' "$dir/runs" | cut -f1 | while IFS= read -r pattern; do
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$build/solver" solve --pieces "$pieces" --window "$window" $pattern > /dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done > "$dir/process"
  process_s=$(median < "$dir/process")
  timeout 60 "$build/bench/search_bench" "$pieces" "$window" 3 1 plain > "$dir/plain"
  plain=$(grep -v '^#' "$dir/plain" | cut -f3 | paste -sd' ')
  [ -n "$plain" ] || plain="none of 3 within 60 s"
  echo "| $shape | $placed | $build_s | $disk | $process_s | $search_s | $nodes | $rate | $plain |"
done
