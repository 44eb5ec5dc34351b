#!/bin/sh
# A search stopped by SIGTERM or SIGHUP ends at once: the answers found
# before it are written whole, one line says why it stopped, and the status
# is 128 plus the signal. One whose standard output loses its reader ends
# too, without a word, as SIGPIPE ends a program: status 141.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
solved=$(seq -s ' ' 1 20)
reversed="1 $(seq -s ' ' 20 -1 2)"
printf '%s\n%s\n' "$solved" "$reversed" > "$dir/in"
ok=0
# Kills pid if it still runs after ten seconds; a stop takes a second or two.
watch() {
  ( sleep 10; kill -9 "$1" 2> /dev/null ) &
  watchdog=$!
}

for stop in TERM:143 HUP:129; do
  signal=${stop%:*}
  expected=${stop#*:}
  "$solver" solve --pieces 20 --window 6 < "$dir/in" > "$dir/out" 2> "$dir/err" &
  pid=$!
  # The first answer comes once the databases are built (the first time,
  # and written to the cache); the second is a search of minutes.
  tries=0
  while [ ! -s "$dir/out" ] && [ $tries -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
  [ -s "$dir/out" ] || { echo "no first answer"; kill -9 $pid; exit 1; }
  sleep 0.5
  kill -"$signal" $pid
  watch $pid
  wait $pid
  status=$?
  kill $watchdog 2> /dev/null
  [ $status = "$expected" ] || { echo "SIG$signal: status $status, not $expected"; ok=1; }
  [ "$(cat "$dir/err")" = "solver: stopped by SIG$signal while searching" ] || {
    echo "SIG$signal, stderr:"; cat "$dir/err"; ok=1; }
  printf '%s\t0\t\n' "$solved" | cmp -s - "$dir/out" || { echo "SIG$signal, stdout:"; cat "$dir/out"; ok=1; }
done

# Its reader gone: head takes the first answer and leaves, and the search of
# the second stops then, not at its next write, minutes on.
mkfifo "$dir/pipe"
head -n 1 < "$dir/pipe" > "$dir/out" &
reader=$!
"$solver" solve --pieces 20 --window 6 < "$dir/in" > "$dir/pipe" 2> "$dir/err" &
pid=$!
watch $pid
wait $reader
wait $pid
status=$?
kill $watchdog 2> /dev/null
[ $status = 141 ] || { echo "reader gone: status $status, not 141"; ok=1; }
[ ! -s "$dir/err" ] || { echo "reader gone, stderr:"; cat "$dir/err"; ok=1; }
printf '%s\t0\t\n' "$solved" | cmp -s - "$dir/out" || { echo "reader gone, stdout:"; cat "$dir/out"; ok=1; }
exit $ok
