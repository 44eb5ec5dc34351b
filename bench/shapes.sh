#!/bin/sh
# shapes.sh SOLVER [MOST [FEWEST [WINDOWS]]]: the table of every shape of
# FEWEST (4 unless given) to MOST pieces (13 unless given) for the README,
# made from the program's own output: `solver levels --pieces N --window W
# --no-cache` for each, its reachable patterns (the total), its God's number
# (the deepest level it lists) and the wall time of the whole run, build
# included. WINDOWS "odd" takes the odd windows alone, and a list of numbers
# ("9 10 11") those windows alone. With PEAK=1, a column
# of the run's peak resident memory too (GNU time's), and a shape this
# machine cannot hold gets a row of what it would need instead.
solver=${1:?usage: shapes.sh SOLVER [MOST [FEWEST [WINDOWS]]]}
most=${2:-13}
n=${3:-4}
windows=${4:-all}
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
sh "$(dirname "$0")/machine.sh"
if [ "${PEAK:-0}" = 1 ]; then
  echo "| pieces | window | moves | reachable | of (N-1)! | God's number | build, s | peak, GB |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
else
  echo "| pieces | window | moves | reachable | of (N-1)! | God's number | build, s |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
fi
while [ "$n" -le "$most" ]; do
  w=2
  [ "$windows" = odd ] && w=3
  while [ "$w" -lt "$n" ]; do
    case " $windows " in
    " all " | " odd ") ;;
    *" $w "*) ;;
    *)
      w=$((w + 1))
      continue
      ;;
    esac
    start=$(date +%s.%N)
    kb=
    if [ "${PEAK:-0}" = 1 ]; then
      /usr/bin/time -f '%M' -o "$err.time" "$solver" levels --pieces "$n" --window "$w" --no-cache > "$out" 2> "$err"
      status=$?
      kb=$(tail -n 1 "$err.time")
      rm -f "$err.time"
    else
      "$solver" levels --pieces "$n" --window "$w" --no-cache > "$out" 2> "$err"
      status=$?
    fi
    end=$(date +%s.%N)
    if [ "$status" -ne 0 ]; then
      grep -q 'of memory to build' "$err" || { cat "$err" >&2; exit 1; }
      need=$(sed -n 's/.* need \(.*\) of memory to build.*/\1/p' "$err")
      echo "| $n | $w | $((n - w)) | | | | refused: needs $need | |"
    else
      awk -v n="$n" -v w="$w" -v start="$start" -v end="$end" -v kb="$kb" '
        $1 == "total" { total = $2 }
        $1 ~ /^[0-9]+$/ { deepest = $1 }
        END {
          all = 1; for (k = 2; k < n; k++) all *= k
          printf "| %d | %d | %d | %.0f | %.0f | %d | %.2f |", n, w, n - w, total, all, deepest, end - start
          if (kb != "") printf " %.2f |", kb / 1e6
          printf "\n"
        }' "$out"
    fi
    if [ "$windows" = odd ]; then w=$((w + 2)); else w=$((w + 1)); fi
  done
  n=$((n + 1))
done
