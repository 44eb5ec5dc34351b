#!/bin/sh
# load.sh BUILD [PAIRS]: `solver serve` against a bare libmicrohttpd server
# answering a fixed body (bench/bare_http), in turn, PAIRS times (3 unless
# given): wrk with 32 connections for 10 seconds on /api/solve each, then
# the requests a second, the 99th percentile, and the ratio of each pair.
build=$1
pairs=${2:-3}
dir=$(mktemp -d) || exit 1
trap 'kill $pids 2> /dev/null; rm -rf "$dir"' EXIT
pids=""
start() {  # start NAME COMMAND...: waits for its address, in $dir/NAME.url
  name=$1; shift
  "$@" > "$dir/$name.out" 2> /dev/null &
  last=$!
  pids="$pids $last"
  for _ in $(seq 200); do
    grep -q '^listening on ' "$dir/$name.out" && break
    sleep 0.1
  done
  sed -n 's/^listening on //p' "$dir/$name.out" > "$dir/$name.url"
}
start solver "$build/solver" serve --listen 127.0.0.1:0
server=$last  # solver-serve by then: solver hands serve over to it in the same process
start bare "$build/bench/bare_http"
path="api/solve?pattern=1,12,11,10,9,8,7,6,5,4,3,2"
load() {  # load NAME: requests a second and p99 in ms
  wrk -t 1 -c 32 -d 10s --latency "$(cat "$dir/$1.url")$path" > "$dir/wrk"
  rate=$(sed -n 's/^Requests\/sec: *//p' "$dir/wrk")
  p99=$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } print v }' "$dir/wrk")
  echo "$rate $p99"
}
sh "$(dirname "$0")/machine.sh"
printf '%-6s %12s %9s   %12s %9s   %s\n' pair solver/s "p99 ms" bare/s "p99 ms" ratio
rss_before=$(awk '/VmRSS/ { print $2 }' "/proc/$server/status")
for i in $(seq "$pairs"); do
  set -- $(load solver) $(load bare)
  printf '%-6s %12s %9s   %12s %9s   %.3f\n' "$i" "$1" "$2" "$3" "$4" "$(echo "$1 / $3" | bc -l)"
done
rss_after=$(awk '/VmRSS/ { print $2 }' "/proc/$server/status")
echo "solver serve resident: $rss_before kB before, $rss_after kB after"
