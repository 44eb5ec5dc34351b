#!/bin/sh
# bench/python.sh [BUILD] [RUNS]: the Python module against the command line,
# whole processes timed by hyperfine (RUNS each, 10 unless given, after a
# warm-up run), the table file in the cache: solve_many of a million 12/6
# patterns from a NumPy array against `solver solve` of the same million
# lines, random(1_000_000) against `solver random --count 1000000`, and
# `import solver` with a first solve. Prints a Markdown table of the
# medians, headed by the commit, the date and the machine.
set -eu
build=${1:-build}
runs=${2:-10}
here=$(dirname "$0")
solver=$(realpath "$build/solver")
export PYTHONPATH
PYTHONPATH=$(realpath "$build/python")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$solver" levels > /dev/null
"$solver" random --seed 1 --count 1000000 | cut -f1 > "$dir/lines"
/usr/bin/python3 -c "
import numpy, solver
numpy.save('$dir/patterns.npy', solver.Shape().random(1000000, seed=1))"
cat > "$dir/many.py" << PY
import numpy, solver
distances, moves = solver.Shape().solve_many(numpy.load("$dir/patterns.npy"))
PY
cat > "$dir/draws.py" << PY
import solver
solver.Shape().random(1000000, seed=1)
PY
cat > "$dir/first.py" << PY
import solver
solver.Shape().solve([1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12])
PY
# Each once first, so that a fault shows here rather than as a figure.
for script in many draws first; do /usr/bin/python3 "$dir/$script.py"; done
bench() { hyperfine --style none --warmup 1 --runs "$runs" --export-json "$@" > /dev/null; }
bench "$dir/many.json" -n "solver solve, a million lines" "$solver solve < $dir/lines" \
  -n "solve_many of a million" "/usr/bin/python3 $dir/many.py"
bench "$dir/draws.json" -n "solver random --count 1000000" "$solver random --seed 1 --count 1000000" \
  -n "random(1_000_000)" "/usr/bin/python3 $dir/draws.py"
bench "$dir/first.json" -n "import solver and a first solve" "/usr/bin/python3 $dir/first.py"
sh "$here/machine.sh"
echo
/usr/bin/python3 "$here/medians.py" "$dir/many.json" "$dir/draws.json" "$dir/first.json"
