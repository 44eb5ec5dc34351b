#!/bin/sh
# bench/python.sh [BUILD]: the Python module against the command line, whole
# processes paired by farm-bench (A B A B, median ratio), the table file in
# the cache: solve_many of a million 12/6 patterns from a NumPy array
# against `solver solve` of the same million lines, random(1_000_000) against
# `solver random --count 1000000`, and `import solver` with a first solve.
set -eu
build=${1:-build}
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
echo "solve_many against solver solve, a million lines:"
farm-bench -n 5 --timeout 300 --vs "sh -c 'exec $solver solve < $dir/lines > /dev/null'" -- /usr/bin/python3 "$dir/many.py"
echo "random against solver random, a million:"
farm-bench -n 5 --timeout 300 --vs "sh -c 'exec $solver random --seed 1 --count 1000000 > /dev/null'" -- /usr/bin/python3 "$dir/draws.py"
echo "import solver and a first solve:"
farm-bench -n 10 -- /usr/bin/python3 "$dir/first.py"
