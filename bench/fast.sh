#!/bin/sh
# fast.sh BUILD [COUNT] [SHAPES]: `solver solve --fast` on COUNT (9)
# uniformly random reachable patterns of each shape ("17/6 20/6 ..."), the
# databases already in a cache of its own, as a table for doc/: the
# answer's length against the shortest (found by the exact search in
# fast_bench, for shapes of up to 20 pieces), the bound the answer tells,
# and the whole process's time (hyperfine, the median of 3 runs a pattern),
# each the median and the most over the patterns.
build=${1:-build}
count=${2:-9}
shapes=${3:-"17/6 18/6 20/6 24/6 28/6 32/6"}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
most() { sort -g | tail -n 1; }
sh "$(dirname "$0")/machine.sh"
echo
echo "| shape | patterns | shortest | --fast length | longer by: median | most | bound | process, s: median | most |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for shape in $shapes; do
  pieces=${shape%/*}
  window=${shape#*/}
  exact=
  [ "$pieces" -le 20 ] && exact=exact
  # The databases into the cache.
  "$build/solver" solve --search --pieces "$pieces" --window "$window" $(seq 1 "$pieces") > /dev/null
  "$build/bench/fast_bench" "$pieces" "$window" "$count" 1 $exact > "$dir/runs"
  : > "$dir/lines"
  while IFS="$(printf '\t')" read -r pattern _ _ _ shortest _; do
    # shellcheck disable=SC2086
    line=$("$build/solver" solve --fast --pieces "$pieces" --window "$window" $pattern)
    hyperfine -N --runs 3 --export-csv "$dir/time.csv" \
      "$build/solver solve --fast --pieces $pieces --window $window $pattern" > /dev/null 2>&1
    seconds=$(awk -F, 'NR == 2 { print $4 }' "$dir/time.csv")
    length=$(echo "$line" | cut -f2)
    bound=$(echo "$line" | cut -f4)
    echo "$length $bound $seconds ${shortest:--}" >> "$dir/lines"
  done < "$dir/runs"
  length=$(cut -d' ' -f1 "$dir/lines" | median)
  bound=$(cut -d' ' -f2 "$dir/lines" | median)
  seconds=$(cut -d' ' -f3 "$dir/lines" | median)
  slowest=$(cut -d' ' -f3 "$dir/lines" | most)
  if [ -n "$exact" ]; then
    shortest=$(cut -d' ' -f4 "$dir/lines" | median)
    awk '{ print $1 - $4 }' "$dir/lines" > "$dir/excess"
    excess=$(median < "$dir/excess")
    excess_most=$(most < "$dir/excess")
  else
    shortest=-
    excess=-
    excess_most=-
  fi
  printf '| %s | %s | %s | %s | %s | %s | %s | %.3f | %.3f |\n' "$shape" "$count" "$shortest" "$length" "$excess" \
    "$excess_most" "$bound" "$seconds" "$slowest"
done
