#!/bin/sh
# easy_beside_searches.sh SOLVER [LIMIT]: a server of thirty pieces by sixes
# (answered by search, databases in memory, each search stopped after LIMIT
# seconds, 10 unless given) is given six searches that take their whole
# limit, then, while they run and wait, twelve easy requests one after
# another: /api/apply, /api/shape, a solved pattern and one two moves out,
# three of each. Prints each easy request's time (curl's), the slowest, and
# how many took more than 2 s; then what the six searches got.
solver=${1:?usage: easy_beside_searches.sh SOLVER [LIMIT]}
limit=${2:-10}
dir=$(mktemp -d) || exit 1
trap 'kill $server 2> /dev/null; rm -rf "$dir"' EXIT
sh "$(dirname "$0")/machine.sh"
"$solver" serve --listen 127.0.0.1:0 --no-cache --time-limit "$limit" --pieces 30 --window 6 > "$dir/out" 2> /dev/null &
server=$!
for _ in $(seq 600); do
  grep -q '^listening on ' "$dir/out" && break
  sleep 0.1
done
url=$(sed -n 's/^listening on //p' "$dir/out")
far="1,25,9,26,12,2,30,15,3,5,17,14,16,13,23,27,20,4,22,8,19,24,6,11,21,18,10,29,7,28"
for i in 1 2 3 4 5 6; do
  curl -s -o "$dir/far$i" -w '%{http_code} %{time_total}\n' "${url}api/solve?pattern=$far" > "$dir/far$i.status" &
done
sleep 0.5
solved=$(seq -s, 1 30)
two=$(curl -s "${url}api/apply?moves=35" | sed 's/.*\[\(.*\)\].*/\1/')
: > "$dir/easy"
for _ in 1 2 3; do
  for path in "api/apply?moves=12" "api/shape" "api/solve?pattern=$solved" "api/solve?pattern=$two"; do
    curl -s -o /dev/null -w "%{http_code} %{time_total} $path\n" "$url$path" | cut -c1-60 >> "$dir/easy"
  done
done
cat "$dir/easy"
awk '{ if ($2 > most) most = $2; if ($2 > 2) slow++ } END { printf "slowest %.3f s, %d of %d past 2 s\n", most, slow, NR }' "$dir/easy"
wait_searches() { for i in 1 2 3 4 5 6; do while [ ! -s "$dir/far$i.status" ]; do sleep 0.2; done; done; }
wait_searches
echo "searches: $(cat "$dir"/far*.status | cut -d' ' -f1 | sort | uniq -c | tr -s ' ' | paste -sd,)"
