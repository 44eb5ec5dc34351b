#!/bin/sh
# shapes.sh SOLVER [MOST]: the table of every shape of at most MOST pieces
# (13 unless given) for the README, made from the program's own output:
# `solver levels --pieces N --window W --no-cache` for each, its reachable
# patterns (the total), its God's number (the deepest level it lists) and
# the wall time of the whole run, build included.
solver=${1:?usage: shapes.sh SOLVER [MOST]}
most=${2:-13}
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
echo "| pieces | window | moves | reachable | of (N-1)! | God's number | build, s |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
n=4
while [ "$n" -le "$most" ]; do
  w=2
  while [ "$w" -lt "$n" ]; do
    start=$(date +%s.%N)
    "$solver" levels --pieces "$n" --window "$w" --no-cache > "$out" || exit 1
    end=$(date +%s.%N)
    awk -v n="$n" -v w="$w" -v start="$start" -v end="$end" '
      $1 == "total" { total = $2 }
      $1 ~ /^[0-9]+$/ { deepest = $1 }
      END {
        all = 1; for (k = 2; k < n; k++) all *= k
        printf "| %d | %d | %d | %d | %d | %d | %.2f |\n", n, w, n - w, total, all, deepest, end - start
      }' "$out"
    w=$((w + 1))
  done
  n=$((n + 1))
done
