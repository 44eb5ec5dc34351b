#!/bin/sh
# serve_memory.sh SOLVER PIECES WINDOW TABLES [ANSWERS]: `solver serve` of
# that shape from the table file TABLES, asked for ANSWERS (2000 unless
# given) random patterns one by one; prints the milliseconds to its first
# right answer and its resident memory then, and after all the answers with
# its peak.
solver=$1; pieces=$2; window=$3; tables=$4; answers=${5:-2000}
dir=$(mktemp -d) || exit 1
trap 'kill $server 2> /dev/null; rm -rf "$dir"' EXIT
sh "$(dirname "$0")/machine.sh"
started=$(date +%s%N)
"$solver" serve --pieces "$pieces" --window "$window" --tables "$tables" --listen 127.0.0.1:0 > "$dir/out" 2> "$dir/err" &
server=$!
for _ in $(seq 2000); do
  grep -q '^listening on ' "$dir/out" && break
  sleep 0.005
done
url=$(sed -n 's/^listening on //p' "$dir/out")
curl -sf "${url}api/random?pieces=$pieces&window=$window&seed=1" > /dev/null || { echo "no answer:"; cat "$dir/err"; exit 1; }
first=$(( ($(date +%s%N) - started) / 1000000 ))
rss() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$server/status"; }
echo "first answer after $first ms, $(rss) MiB resident"
i=2
while [ "$i" -le "$answers" ]; do
  curl -sf "${url}api/random?pieces=$pieces&window=$window&seed=$i" > /dev/null || { echo "answer $i failed"; exit 1; }
  i=$((i + 1))
done
peak=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$server/status")
echo "after $answers answers: $(rss) MiB resident, $peak MiB at the most"
