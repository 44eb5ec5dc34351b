#!/bin/sh
# dual.sh OLD NEW CACHE [COUNT] [SHAPES]: two builds' `solver solve` side by
# side on COUNT (5) uniformly random reachable patterns of each shape
# ("20/6 ..."), drawn by NEW's `random --seed 1 --no-answers`, the two
# processes alternated pattern by pattern (OLD first), each timed by
# hyperfine, with the databases in CACHE (an XDG_CACHE_HOME: put the deep
# ones there first, which takes minutes a shape). Prints each pattern's
# distance and seconds, then a shape's medians and the median of NEW's
# ratios to OLD.
old=$1
new=$2
cache=$3
count=${4:-5}
shapes=${5:-"20/6"}
[ -n "$old" ] && [ -n "$new" ] && [ -n "$cache" ] || { echo "usage: dual.sh OLD NEW CACHE [COUNT] [SHAPES]" >&2; exit 2; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$cache"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() {
  hyperfine --runs 1 --style none --export-json "$dir/run.json" "$1" > /dev/null 2>&1
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$dir/run.json"
}
sh "$(dirname "$0")/machine.sh"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for shape in $shapes; do
  pieces=${shape%/*}
  window=${shape#*/}
  echo
  echo "| $shape pattern | distance | old, s | new, s | new / old |"
  echo "|---|---:|---:|---:|---:|"
  "$new" random --pieces "$pieces" --window "$window" --count "$count" --seed 1 --no-answers > "$dir/patterns"
  : > "$dir/ratios"
  : > "$dir/olds"
  : > "$dir/news"
  while IFS= read -r pattern; do
    solve="solve --pieces $pieces --window $window $pattern"
    a=$(seconds "$old $solve")
    b=$(seconds "$new $solve")
    distance=$("$new" $solve < /dev/null | cut -f2)
    echo "$a" >> "$dir/olds"
    echo "$b" >> "$dir/news"
    echo "$b / $a" | bc -l >> "$dir/ratios"
    printf '| %s | %s | %.3f | %.3f | %.3f |\n' "$pattern" "$distance" "$a" "$b" "$(echo "$b / $a" | bc -l)"
  done < "$dir/patterns"
  printf '| median | | %.3f | %.3f | %.3f |\n' "$(median < "$dir/olds")" "$(median < "$dir/news")" \
    "$(median < "$dir/ratios")"
done
