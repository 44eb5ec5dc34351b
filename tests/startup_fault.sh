#!/bin/sh
# With too little address space for the tables the solver must say so in one
# line on standard error, write nothing on standard output and exit 1.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
(ulimit -v 300000 && exec "$solver") < /dev/null > "$dir/out" 2> "$dir/err"
status=$?
ok=0
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; ok=1; }
[ -s "$dir/out" ] && { echo "standard output not empty:"; head -c 300 "$dir/out"; ok=1; }
echo "solver: cannot obtain the 334 MB of search tables" | cmp -s - "$dir/err" || {
  echo "standard error:"; cat "$dir/err"; ok=1; }
exit $ok
