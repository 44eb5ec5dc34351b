#!/bin/sh
# load.sh SOLVER: 32 connections for 10 seconds against /api/solve on
# 127.0.0.1 (wrk): every answer a 200, no socket errors, and the figures
# printed (requests a second, latency percentiles).
solver=$1
dir=$(mktemp -d) || exit 1
"$solver" serve --listen 127.0.0.1:0 > "$dir/out" 2> "$dir/err" &
pid=$!
trap 'kill $pid 2> /dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  grep -q '^listening on ' "$dir/out" && break
  sleep 0.1
done
url=$(sed -n 's/^listening on //p' "$dir/out")
[ -n "$url" ] || { echo "the server did not start:"; cat "$dir/err"; exit 1; }
wrk -t 1 -c 32 -d 10s --latency "${url}api/solve?pattern=1,12,11,10,9,8,7,6,5,4,3,2" > "$dir/wrk" 2>&1
cat "$dir/wrk"
ok=0
grep -q 'Non-2xx or 3xx responses' "$dir/wrk" && { echo "answers other than 200"; ok=1; }
grep -q 'Socket errors' "$dir/wrk" && { echo "socket errors"; ok=1; }
grep -q 'Requests/sec' "$dir/wrk" || { echo "wrk did not run"; ok=1; }
kill -TERM $pid
wait $pid
status=$?
[ "$status" -eq 0 ] || { echo "the server ended with status $status"; ok=1; }
exit $ok
