#!/bin/sh
# compare.sh OLD NEW [RUNS]: the full build (answer 2 at the first prompt) of
# two solver binaries side by side, timed by hyperfine (RUNS runs each, 7
# unless given), then each one's peak resident memory from one more run.
set -eu
old=$1
new=$2
runs=${3:-7}
here=$(dirname "$0")
sh "$here/pair.sh" "$runs" "printf '2\n' | $old" "printf '2\n' | $new"
for build in "$old" "$new"; do
  kb=$(printf '2\n' | /usr/bin/time -f '%M' "$build" 2>&1 > /dev/null | tail -n 1)
  echo "$build: peak $((kb / 1024)) MiB"
done
