#!/bin/sh
# Which way answers: a one-off pattern of fourteen by sixes, whose table
# would take half a minute and 3.9 GB to build, is searched, and no table
# file is made, only the search's databases; thirteen by sixes, built in
# seconds, gets its table.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0
pattern=$("$solver" apply --pieces 14 --window 6 13572468123) || exit 1
out=$("$solver" solve --pieces 14 --window 6 $pattern) || ok=1
[ "$out" = "$pattern	11	32186427531" ] || { echo "14/6: $out"; ok=1; }
[ ! -e "$dir/cache/solver/distances-14-6" ] || { echo "14/6 built its table"; ok=1; }
ls "$dir/cache/solver/distances-14-6.placed-"* > /dev/null 2>&1 || { echo "14/6 kept no database"; ok=1; }
"$solver" solve --pieces 13 --window 6 $(seq 1 13) > /dev/null || ok=1
[ -e "$dir/cache/solver/distances-13-6" ] || { echo "13/6 kept no table"; ok=1; }
exit $ok
