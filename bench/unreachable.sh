#!/bin/bash
# unreachable.sh SOLVER [PYTHONPATH]: how long each face takes to refuse a
# pattern its moves never reach, from an empty cache, for sixteen shapes of
# 16 to 32 pieces whose moves reach a part of the patterns alone (even
# windows of 4 and 8 reach the even permutations, odd windows keep each
# piece on its parity): each pattern a few moves out, then two of its
# pieces swapped. `solver solve` is timed by hyperfine (median of 5, the
# cache emptied before each run); with PYTHONPATH, the module's
# Shape(n, w).solve once, from an empty cache too, NumPy imported before.
set -euo pipefail
solver=${1:?usage: unreachable.sh SOLVER [PYTHONPATH]}
pythonpath=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sh "$(dirname "$0")/machine.sh"
echo "| shape | solve, ms | status | Shape.solve, ms |"
echo "|---|---:|---:|---:|"
for shape in 16/4 17/3 18/5 19/4 20/4 21/3 22/8 23/5 24/4 25/9 26/3 27/4 28/5 29/8 30/4 32/4; do
  n=${shape%/*}
  w=${shape#*/}
  moves=$(printf '13572468' | cut -c1-$(((n - w) < 8 ? n - w : 8)))
  read -r -a P < <("$solver" apply --pieces "$n" --window "$w" "$moves")
  swapped=$(printf '%s ' "${P[0]}" "${P[2]}" "${P[1]}" "${P[@]:3}")
  export XDG_CACHE_HOME="$dir/cache"
  hyperfine -N -i --style none --runs 5 --prepare "rm -rf $dir/cache" --export-json "$dir/t.json" \
    "$solver solve --pieces $n --window $w $swapped" > /dev/null 2>&1
  ms=$(python3 -c "import json,sys; print('%.1f' % (1000 * json.load(open(sys.argv[1]))['results'][0]['median']))" \
    "$dir/t.json")
  status=0
  "$solver" solve --pieces "$n" --window "$w" $swapped > /dev/null 2>&1 || status=$?
  module=-
  if [ -n "$pythonpath" ]; then
    rm -rf "$dir/cache"
    module=$(PYTHONPATH=$pythonpath /usr/bin/python3 -c "
import sys, time, numpy, solver
p = numpy.array([int(v) for v in sys.argv[3:]])
t = time.perf_counter()
try:
    solver.Shape(int(sys.argv[1]), int(sys.argv[2])).solve(p)
except ValueError:
    pass
print('%.1f' % (1000 * (time.perf_counter() - t)))" "$n" "$w" $swapped)
  fi
  rm -rf "$dir/cache"
  echo "| $shape | $ms | $status | $module |"
done
