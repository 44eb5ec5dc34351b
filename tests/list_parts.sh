#!/bin/sh
# list_parts.sh SOLVER: a list into a file is made in parts on every core,
# rounds of them: its lines are every reachable pattern once, in rank
# (lexicographic) order, each with the answer solve gives it, and a level's
# list is that level's lines of the whole list.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0
shape="--pieces 11 --window 4"  # 10!/2 ranks: 28 parts of 2^16, rounds of them
# shellcheck disable=SC2086
"$solver" list $shape > "$dir/all" || exit 1
# shellcheck disable=SC2086
total=$("$solver" levels $shape | awk '$1 == "total" { print $2 }')
[ "$(wc -l < "$dir/all")" -eq "$total" ] || { echo "$(wc -l < "$dir/all") lines, not $total"; ok=1; }
cut -f1 "$dir/all" > "$dir/patterns"
keys=$(seq 1 11 | sed 's/.*/-k&,&n/' | tr '\n' ' ')
# shellcheck disable=SC2086
sort -c -u -t ' ' $keys "$dir/patterns" || { echo "the patterns are not in rank order, each once"; ok=1; }
# shellcheck disable=SC2086
"$solver" solve $shape < "$dir/patterns" | cmp -s - "$dir/all" || { echo "the answers differ from solve's"; ok=1; }
# shellcheck disable=SC2086
"$solver" list $shape --level 9 > "$dir/level"
awk -F '\t' '$2 == 9' "$dir/all" | cmp -s - "$dir/level" || { echo "--level 9 is not the whole list's level 9"; ok=1; }
exit $ok
