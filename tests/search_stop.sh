#!/bin/sh
# A search stopped by SIGTERM ends at once: the answers found before it are
# written whole, one line says why it stopped, and the status is 143.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
solved=$(seq -s ' ' 1 20)
reversed="1 $(seq -s ' ' 20 -1 2)"
printf '%s\n%s\n' "$solved" "$reversed" > "$dir/in"
"$solver" solve --pieces 20 --window 6 < "$dir/in" > "$dir/out" 2> "$dir/err" &
pid=$!
# The first answer comes once the databases are built (and written to the
# cache); the second is a search of minutes.
tries=0
while [ ! -s "$dir/out" ] && [ $tries -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
[ -s "$dir/out" ] || { echo "no first answer"; kill -9 $pid; exit 1; }
sleep 0.5
kill -TERM $pid
# Within a second or two; killed past ten.
( sleep 10; kill -9 $pid 2> /dev/null ) &
watchdog=$!
wait $pid
status=$?
kill $watchdog 2> /dev/null
ok=0
[ $status = 143 ] || { echo "status $status, not 143"; ok=1; }
[ "$(cat "$dir/err")" = "solver: stopped by SIGTERM while searching" ] || { echo "stderr:"; cat "$dir/err"; ok=1; }
printf '%s\t0\t\n' "$solved" | cmp -s - "$dir/out" || { echo "stdout:"; cat "$dir/out"; ok=1; }
exit $ok
