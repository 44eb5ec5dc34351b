#!/bin/sh
# When the system will not start a helper thread (here: every thread would
# want a 1 GB stack inside a 1.5 GB address space), the level build must run
# on the calling thread alone and write exactly what it always writes.
solver=$1
expected=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf '3\n' > "$dir/in"
(ulimit -v 1500000 && ulimit -s 1000000 && exec "$solver") < "$dir/in" > "$dir/out" 2> "$dir/err"
status=$?
ok=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; cat "$dir/err"; ok=1; }
cmp -s "$expected" "$dir/out" || { echo "standard output differs from $expected:"; diff "$expected" "$dir/out" | head -n 20; ok=1; }
exit $ok
