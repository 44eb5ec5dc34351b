#!/bin/sh
# With too little address space for the tables the solver must say so in one
# line on standard error, write nothing on standard output and exit 1. Just
# above the tables' size every limit must give either that or a working
# program: never a crash because the stack, the heap or the loader found no
# room beside the tables.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
message="solver: cannot obtain the 334 MB of search tables"
ok=0

(ulimit -v 300000 && exec "$solver") < /dev/null > "$dir/out" 2> "$dir/err"
status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; ok=1; }
[ -s "$dir/out" ] && { echo "standard output not empty:"; head -c 300 "$dir/out"; ok=1; }
echo "$message" | cmp -s - "$dir/err" || { echo "standard error:"; cat "$dir/err"; ok=1; }

# sweep FIRST STEP LAST EXPECTED_OUTPUT_LINES ARGS...: at each limit, either
# the answer (that many lines, status 0, nothing on standard error) or the
# message alone with status 1.
sweep() {
  first=$1; step=$2; last=$3; lines=$4; shift 4
  limit=$first
  while [ "$limit" -le "$last" ]; do
    (ulimit -v "$limit" && exec "$solver" "$@") < "$dir/in" > "$dir/out" 2> "$dir/err"
    status=$?
    if [ "$status" -eq 0 ] && [ "$(wc -l < "$dir/out")" -eq "$lines" ] && [ ! -s "$dir/err" ]; then
      :
    elif [ "$status" -eq 1 ] && [ ! -s "$dir/out" ] && echo "${message_now:-$message}" | cmp -s - "$dir/err"; then
      :
    else
      echo "ulimit -v $limit, solver $*: exit status $status, $(wc -l < "$dir/out") lines, standard error:"
      head -c 300 "$dir/err"
      ok=1
    fi
    limit=$((limit + step))
  done
}
: > "$dir/in"
# Fine steps where the tables only just fit, coarse ones above.
sweep 334300 20 335100 1 solve 1 2 3 9 8 11 10 4 5 6 7 12
sweep 335500 500 341500 1 solve 1 2 3 9 8 11 10 4 5 6 7 12
sweep 334300 20 335100 18 levels
sweep 335500 1500 343000 18 levels
sweep 334300 20 335100 73 list --level 15
sweep 335500 1500 343000 73 list --level 15
# Where the tables and every thread's stack fit but not every thread's text.
sweep 343000 500 350000 73 list --level 15
printf '1\n1 2 3 9 8 11 10 4 5 6 7 12\n2\n' > "$dir/in"
sweep 334300 100 335100 36
sweep 335500 1500 343000 36

# The commands answer from the compact table: built in memory, or mapped
# from its file.
: > "$dir/in"
message_now="solver: cannot obtain the 35 MB of search tables"
export XDG_CACHE_HOME="$dir/cache"
sweep 50000 1000 62000 1 solve --no-cache 1 2 3 9 8 11 10 4 5 6 7 12
"$solver" levels > /dev/null || { echo "the table file could not be made"; ok=1; }
sweep 30000 500 42000 1 solve 1 2 3 9 8 11 10 4 5 6 7 12
exit $ok
