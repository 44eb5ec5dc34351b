#!/bin/sh
# cache.sh SOLVER: solver cache lists the program's own files in its cache
# folder (a table, a search's database, a file cut short), and --clear
# removes those and nothing else: a file of another name, a file of the
# right name that is not a table file, a link to a table, and a folder stay.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0
fail() { echo "$1"; ok=1; }
folder=$XDG_CACHE_HOME/solver
# A cache folder that is not there holds nothing.
[ -z "$("$solver" cache)" ] || fail "a missing folder lists files"
"$solver" cache --clear || fail "--clear of a missing folder failed"
"$solver" levels --pieces 8 --window 3 > /dev/null || fail "levels failed"
"$solver" solve --search --pieces 10 --window 4 1 5 4 3 2 6 7 8 9 10 > /dev/null || fail "solve --search failed"
printf 'SOLVERDT' > "$folder/distances-13-6.Ab12Cd"  # what a killed build leaves
printf 'not a table' > "$folder/distances-9-4"
printf 'SOLVERDT' > "$folder/notes"
ln -s "$folder/distances-8-3" "$folder/distances-8-5"
mkdir "$folder/distances-7-3"
"$solver" cache > "$dir/listed" || fail "cache failed"
cut -f 1,2 "$dir/listed" > "$dir/what"
printf '8/3\ttable\n10/4\tsearch database of pieces 2-9\n?\ta table file cut short\n' > "$dir/expected"
cmp -s "$dir/expected" "$dir/what" || { fail "cache lists other files:"; diff "$dir/expected" "$dir/what"; }
size=$(wc -c < "$folder/distances-8-3")
grep -q "^8/3	table	$size	$folder/distances-8-3\$" "$dir/listed" || fail "the table's size or path is not listed: $(head -n 1 "$dir/listed")"
"$solver" cache --clear > "$dir/cleared" || fail "cache --clear failed"
cmp -s "$dir/listed" "$dir/cleared" || fail "--clear lists other files than cache"
[ -z "$("$solver" cache)" ] || fail "files are left after --clear"
for left in distances-9-4 notes distances-8-5 distances-7-3; do
  [ -e "$folder/$left" ] || [ -L "$folder/$left" ] || fail "--clear removed $left"
done
ls "$folder" | grep -q 'distances-10-4\|distances-8-3$\|Ab12Cd' && fail "--clear left a file of its own: $(ls "$folder")"
exit $ok
