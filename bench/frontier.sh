#!/bin/sh
# frontier.sh BUILD CACHE [COUNT] [SHAPES] [LIMIT]: one `solver solve`
# process for each of COUNT (5) uniformly random reachable patterns of each
# shape ("21/6 22/6"), `random --seed 1`, timed by hyperfine and stopped
# past LIMIT seconds (240), with the databases in CACHE (an XDG_CACHE_HOME:
# the first hard search of a shape builds its deep ones there, first timed
# apart with its peak). Prints the machine line, the load, and a row a
# shape: each pattern's seconds (or "> LIMIT") and length, and the median.
build=$1
cache=$2
count=${3:-5}
shapes=${4:-"21/6 22/6"}
limit=${5:-240}
[ -n "$build" ] && [ -n "$cache" ] || { echo "usage: frontier.sh BUILD CACHE [COUNT] [SHAPES] [LIMIT]" >&2; exit 2; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$cache"
sh "$(dirname "$0")/machine.sh"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| shape | deep databases built, s | peak, MB | each pattern: seconds (length) | median, s |"
echo "|---|---:|---:|---|---:|"
for shape in $shapes; do
  pieces=${shape%/*}
  window=${shape#*/}
  "$build/solver" random --pieces "$pieces" --window "$window" --count "$count" --seed 1 --no-answers > "$dir/patterns"
  built=kept
  peak=
  if ! ls "$cache/solver/distances-$pieces-$window".placed-*.whole > /dev/null 2>&1; then
    # The first pattern's search, stopped once the deep databases are kept.
    start=$(date +%s)
    /usr/bin/time -f '%M' -o "$dir/peak" "$build/solver" solve --pieces "$pieces" --window "$window" \
      $(head -n 1 "$dir/patterns") > /dev/null 2>&1 &
    while ! ls "$cache/solver/distances-$pieces-$window".placed-*.whole > /dev/null 2>&1 && kill -0 $! 2> /dev/null; do
      sleep 1
    done
    built=$(($(date +%s) - start))
    pkill -INT -f "solver solve --pieces $pieces --window $window" 2> /dev/null
    wait
    peak=$(($(tail -n 1 "$dir/peak") / 1024))
  fi
  row=
  n=0
  while IFS= read -r pattern; do
    n=$((n + 1))
    hyperfine -i --runs 1 --style none --export-json "$dir/$n.json" --output "$dir/answer" \
      "timeout $limit $build/solver solve --pieces $pieces --window $window $pattern" > /dev/null 2>&1
    length=$(cut -f2 "$dir/answer")
    seconds=$(/usr/bin/python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print(f\"{r['median']:.2f}\" if r['exit_codes'][0] == 0 else 'over')" "$dir/$n.json")
    [ "$seconds" = over ] && seconds="> $limit" || echo "$seconds" >> "$dir/times"
    row="$row${row:+, }$seconds${length:+ ($length)}"
  done < "$dir/patterns"
  answered=$(wc -l < "$dir/times" 2> /dev/null || echo 0)
  median="> $limit"
  if [ "$((answered * 2))" -gt "$count" ]; then
    median=$( (cat "$dir/times"; i=$answered; while [ "$i" -lt "$count" ]; do echo 1e9; i=$((i + 1)); done) | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  fi
  rm -f "$dir/times"
  echo "| $shape | $built | $peak | $row | $median |"
done
