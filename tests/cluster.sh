#!/bin/sh
# cluster.sh SOLVER CLUSTER MPIRUN MOST MORE: the cluster's build against
# the build of one process. For every shape of up to MOST pieces and for the
# shapes MORE (N/W), and for 1 to 4 processes on loopback, solver-cluster
# writes what `solver levels` writes and the same table file, byte for byte; `solver
# solve` answers from the cluster's file without building its own.
solver=$1
cluster=$2
mpirun=$3
most=$4
more=$5
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
ok=0
. "$(dirname "$0")/mpi_run.sh"

shapes=""
for n in $(seq 4 "$most"); do
  w=2
  while [ $w -lt $n ]; do shapes="$shapes $n/$w"; w=$((w + 1)); done
done
for shape in $shapes $more; do
  n=${shape%/*}
  w=${shape#*/}
  "$solver" levels --pieces $n --window $w --tables "$dir/one" > "$dir/one.txt" 2> "$dir/one.err"
  for k in 1 2 3 4; do
    if ! run $k "$cluster" levels --pieces $n --window $w --tables "$dir/many" > "$dir/many.txt" 2> "$dir/many.err"; then
      echo "$shape on $k: failed"; cat "$dir/many.err"; ok=1
    fi
    cmp -s "$dir/one.txt" "$dir/many.txt" || { echo "$shape on $k: other levels"; diff "$dir/one.txt" "$dir/many.txt"; ok=1; }
    # A shape of so few patterns that they are searched keeps no file.
    if [ -e "$dir/one" ] || [ -e "$dir/many" ]; then
      cmp -s "$dir/one" "$dir/many" || { echo "$shape on $k: another table file"; ok=1; }
    fi
    rm -f "$dir/many"
  done
  rm -f "$dir/one"
done

# solve reads the cluster's file: no build, no note, the answer.
run 3 "$cluster" levels --tables "$dir/classic" > /dev/null 2>&1 || { echo "the classic build failed"; ok=1; }
answer=$("$solver" solve --tables "$dir/classic" 1 2 3 9 8 11 10 4 5 6 7 12 2> "$dir/err")
[ "$answer" = "$(printf '1 2 3 9 8 11 10 4 5 6 7 12\t2\t53')" ] && [ ! -s "$dir/err" ] ||
  { echo "solve from the cluster's file: $answer"; cat "$dir/err"; ok=1; }
exit $ok
