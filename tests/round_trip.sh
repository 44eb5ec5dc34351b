#!/bin/sh
# round_trip.sh SOLVER: every answer, followed with apply, ends where it says:
# solve's and random's at the solved pattern, solve --to T's at T, and every
# string of solve --all too.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
ok=0
# ends NAME PATTERN: every line of $dir/applied is PATTERN, and there are
# $dir/expected_lines of them.
ends() {
  lines=$(wc -l < "$dir/applied")
  others=$(grep -c -v -x -F "$2" "$dir/applied")
  if [ "$lines" -ne "$(cat "$dir/expected_lines")" ] || [ "$others" -ne 0 ]; then
    echo "$1: $lines lines, $others of them not $2:"; grep -v -x -F "$2" "$dir/applied" | head -n 5; ok=1
  fi
}
"$solver" random --seed 21 --count 20000 > "$dir/random" || { echo "random failed"; exit 1; }
cut -f1 "$dir/random" > "$dir/patterns"
wc -l < "$dir/patterns" > "$dir/expected_lines"

"$solver" apply < "$dir/random" > "$dir/applied"
ends "random | apply" "1 2 3 4 5 6 7 8 9 10 11 12"
"$solver" solve < "$dir/patterns" | "$solver" apply > "$dir/applied"
ends "solve | apply" "1 2 3 4 5 6 7 8 9 10 11 12"
target="1 12 11 10 9 8 7 6 5 4 3 2"
"$solver" solve --to "$(echo "$target" | tr ' ' ,)" < "$dir/patterns" | "$solver" apply > "$dir/applied"
ends "solve --to | apply" "$target"
"$solver" solve --count < "$dir/patterns" | "$solver" apply > "$dir/applied"
ends "solve --count | apply" "1 2 3 4 5 6 7 8 9 10 11 12"

head -n 300 "$dir/patterns" > "$dir/few"
"$solver" solve --all < "$dir/few" > "$dir/all"
wc -l < "$dir/all" > "$dir/expected_lines"
"$solver" apply < "$dir/all" > "$dir/applied"
ends "solve --all | apply" "1 2 3 4 5 6 7 8 9 10 11 12"

# A shape of ten moves, written 1 to 9 and a: every answer, and every
# shortest string of a few, leads back to solved.
shape="--pieces 12 --window 2"
solved="1 2 3 4 5 6 7 8 9 10 11 12"
"$solver" random $shape --seed 4 --count 3000 > "$dir/random" || { echo "random $shape failed"; exit 1; }
grep -q 'a' "$dir/random" || { echo "random $shape: no move a"; ok=1; }
cut -f1 "$dir/random" > "$dir/patterns"
wc -l < "$dir/patterns" > "$dir/expected_lines"
"$solver" apply $shape < "$dir/random" > "$dir/applied"
ends "random $shape | apply" "$solved"
"$solver" solve $shape --count < "$dir/patterns" | "$solver" apply $shape > "$dir/applied"
ends "solve $shape | apply" "$solved"
printf '1 2 3 4 5 6 7 8 12 11 10 9\n1 3 2 5 4 7 6 9 8 11 10 12\n' > "$dir/few"
"$solver" solve $shape --all < "$dir/few" > "$dir/all"
[ "$(wc -l < "$dir/all")" -eq $((16 + 120)) ] || { echo "solve $shape --all: $(wc -l < "$dir/all") strings"; ok=1; }
wc -l < "$dir/all" > "$dir/expected_lines"
"$solver" apply $shape < "$dir/all" > "$dir/applied"
ends "solve $shape --all | apply" "$solved"
exit $ok
