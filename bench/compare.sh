#!/bin/bash
# compare.sh OLD NEW [PAIRS]: the full build (answer 2 at the first prompt) of
# two solver binaries side by side, alternating them PAIRS times (7 if not
# given) so that the shared machine's ups and downs fall on both alike.
# Prints each pair's times and peak resident memory, then the median ratio.
set -euo pipefail
old=$1
new=$2
pairs=${3:-7}
run() { { /usr/bin/time -f "%e %M" "$1" < <(printf '2\n') > /dev/null; } 2>&1 | tail -n 1; }
ratios=()
for _ in $(seq "$pairs"); do
  read -r old_s old_kb < <(run "$old")
  read -r new_s new_kb < <(run "$new")
  ratio=$(awk -v a="$old_s" -v b="$new_s" 'BEGIN { printf "%.3f", b / a }')
  ratios+=("$ratio")
  printf 'old %5.2f s %4d MiB   new %5.2f s %4d MiB   ratio %s\n' "$old_s" $((old_kb / 1024)) "$new_s" \
    $((new_kb / 1024)) "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { print "median ratio", r[int((NR + 1) / 2)] }'
