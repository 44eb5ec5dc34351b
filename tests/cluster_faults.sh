#!/bin/sh
# cluster_faults.sh SOLVER CLUSTER MPIRUN: a job whose process is killed
# ends within seconds, nonzero, saying at which level, and leaves no table
# file nor any other in the table's folder, after which solve builds its
# own; a job stopped while its file is written leaves no file with a
# failure; a job too large is refused at once in one line; usage errors,
# --help and --version as in solver, read by its option loop; a file that
# is not a table is left as it is.
solver=$1
cluster=$2
mpirun=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
ok=0
. "$(dirname "$0")/mpi_run.sh"

# Killed: thirteen by sixes takes seconds on two processes; its second
# process is killed a second into the build.
mkdir "$dir/tables"
start=$(date +%s)
run 2 "$cluster" levels --pieces 13 --window 6 --tables "$dir/tables/t" > "$dir/out" 2> "$dir/err" &
job=$!
victim=""
tries=0
while [ -z "$victim" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
  for pid in $(pgrep -f "solver-cluster levels --pieces 13"); do
    tr '\0' '\n' < /proc/$pid/environ 2> /dev/null | grep -q -x OMPI_COMM_WORLD_RANK=1 && victim=$pid
  done
done
sleep 1
[ -n "$victim" ] && kill -KILL "$victim"
wait $job
status=$?
took=$(($(date +%s) - start))
[ -n "$victim" ] || { echo "killed: no second process was found"; ok=1; }
[ $status -ne 0 ] || { echo "killed: the job exited 0"; ok=1; }
[ $took -le 30 ] || { echo "killed: the job took $took s to end"; ok=1; }
grep -q "^solver-cluster: the job stopped at level [0-9]*$" "$dir/err" ||
  { echo "killed: no line says where it stopped:"; cat "$dir/err"; ok=1; }
left=$(ls -A "$dir/tables")
[ -z "$left" ] || { echo "killed: left in the folder: $left"; ok=1; }
# The pattern 1 2 3 9 8 11 10 4 5 6 7 12 13: two moves of the classic
# shape's solution, 13 staying last.
answer=$("$solver" solve --pieces 13 --window 6 --tables "$dir/tables/t" 1 2 3 9 8 11 10 4 5 6 7 12 13 2> /dev/null)
[ "$answer" = "$(printf '1 2 3 9 8 11 10 4 5 6 7 12 13\t2\t53')" ] || { echo "after the kill, solve: $answer"; ok=1; }

# Stopped while the file is written: SIGTERM to mpirun once the first
# process holds the file it writes, still nameless. mpirun reports a failure
# whatever the processes do after it, so the job must leave no file, and
# nothing beside it; or, had the file taken its path and the job ended
# first, the whole file and status 0.
rm -rf "$dir/tables" && mkdir "$dir/tables"
run 2 "$cluster" levels --pieces 13 --window 6 --tables "$dir/tables/t" > "$dir/out" 2> "$dir/err" &
job=$!
writer=""
tries=0
while [ -z "$writer" ] && [ $tries -lt 1200 ]; do
  sleep 0.05
  tries=$((tries + 1))
  for pid in $(pgrep -f "solver-cluster levels --pieces 13"); do
    ls -l /proc/$pid/fd 2> /dev/null | grep -q -F "$dir/tables/" && writer=$pid
  done
done
# The job's mpirun, under run's timeout.
limit=$(pgrep -f "^timeout .* levels --pieces 13 --window 6 --tables $dir/tables/t")
kill -TERM $(pgrep -P "$limit")
wait $job
status=$?
left=$(ls -A "$dir/tables")
[ -n "$writer" ] || { echo "stopped writing: no process held the file"; ok=1; }
if [ $status -eq 0 ]; then
  answer=$("$solver" solve --pieces 13 --window 6 --tables "$dir/tables/t" 1 2 3 9 8 11 10 4 5 6 7 12 13 2>&1)
  [ "$left" = t ] && [ "$answer" = "$(printf '1 2 3 9 8 11 10 4 5 6 7 12 13\t2\t53')" ] ||
    { echo "stopped writing: status 0, left $left, solve: $answer"; ok=1; }
else
  [ -z "$left" ] || { echo "stopped writing: status $status and left in the folder: $left"; ok=1; }
  grep -q "^solver-cluster: the job stopped at level [0-9]*$" "$dir/err" ||
    { echo "stopped writing: no line says where it stopped:"; cat "$dir/err"; ok=1; }
fi

# Too large: refused before anything is built, in one line of its own.
run 2 "$cluster" levels --pieces 16 --window 6 --no-cache > "$dir/out" 2> "$dir/err"
status=$?
lines=$(grep -c "^solver-cluster: " "$dir/err")
if [ $status -eq 0 ] || [ -s "$dir/out" ] || [ "$lines" -ne 1 ] ||
  ! grep -q "^solver-cluster: 16 pieces, moves of 6 need .* in each of 2 processes" "$dir/err"; then
  echo "too large: status $status, standard error:"; cat "$dir/err"; ok=1
fi

# A file that is not a table is left as it is, and a named one fails.
echo "notes" > "$dir/notes"
run 2 "$cluster" levels --pieces 9 --window 4 --tables "$dir/notes" > "$dir/out" 2> "$dir/err"
status=$?
[ "$(cat "$dir/notes")" = notes ] || { echo "a file not a table was replaced"; ok=1; }
[ $status -ne 0 ] && grep -q "^solver-cluster: the table file $dir/notes is not written" "$dir/err" ||
  { echo "a file not a table: status $status"; cat "$dir/err"; ok=1; }

# The command line, on one process: the same words and checks as solver's
# (its option loop), refused before anything is built or made.
while IFS='|' read -r args want_status want_out want_err; do
  # shellcheck disable=SC2086
  (cd "$dir" && run 1 "$cluster" $args > out 2> err)
  status=$?
  err=$(grep "^solver-cluster" "$dir/err")
  if [ $status -ne "$want_status" ] || ! grep -q -e "$want_out" "$dir/out" || [ "$err" != "$want_err" ]; then
    echo "solver-cluster $args: status $status, output $(head -1 "$dir/out"), standard error $err"; ok=1
  fi
  [ ! -e "$dir/made" ] || { echo "solver-cluster $args: made $dir/made"; ok=1; }
done << 'CASES'
--help|0|^Usage: mpirun -np K solver-cluster levels|
-h|0|^Usage: mpirun -np K solver-cluster levels|
levels --help|0|^Usage: mpirun -np K solver-cluster levels|
--version|0|^solver-cluster [0-9.]*$|
--help levels|2|^$|solver-cluster: unexpected argument "levels" after --help; try 'solver-cluster --help'
|2|^$|solver-cluster: a command is needed: levels; try 'solver-cluster --help'
solve|2|^$|solver-cluster: unknown command "solve"; try 'solver-cluster --help'
levels --pieces 33|2|^$|solver-cluster: levels: --pieces must be a number from 4 to 32, not "33"; try 'solver-cluster --help'
levels --pieces 21|1|^$|solver-cluster: 21 pieces, moves of 6 have too many patterns for a table: at most 20 pieces have one
levels --window 12|2|^$|solver-cluster: levels: --window must be a number from 2 to 11 for 12 pieces, not "12"; try 'solver-cluster --help'
levels --pieces x|2|^$|solver-cluster: levels: --pieces must be a number from 4 to 32, not "x"; try 'solver-cluster --help'
levels --tables|2|^$|solver-cluster: levels: --tables needs a file name; try 'solver-cluster --help'
levels --tables f --no-cache|2|^$|solver-cluster: levels: --tables and --no-cache exclude each other; try 'solver-cluster --help'
levels --tables made/|2|^$|solver-cluster: levels: --tables must be a file name, not "made/"; try 'solver-cluster --help'
levels --pieces 8 --pieces 8|2|^$|solver-cluster: levels: --pieces given twice; try 'solver-cluster --help'
levels --report --report|2|^$|solver-cluster: levels: --report given twice; try 'solver-cluster --help'
levels --colour|2|^$|solver-cluster: levels: unknown option "--colour"; try 'solver-cluster --help'
levels 8|2|^$|solver-cluster: levels: unexpected argument "8"; try 'solver-cluster --help'
CASES
exit $ok
