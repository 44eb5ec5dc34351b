#!/bin/sh
# Runs one recorded session: run_session.sh SOLVER CASE feeds CASE.in to SOLVER
# and compares its standard output with CASE.out and its standard error with
# CASE.err (none means empty); the exit status must be 0.
solver=$1
case=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$solver" < "$case.in" > "$dir/out" 2> "$dir/err"
status=$?
if [ -f "$case.err" ]; then cp "$case.err" "$dir/expected_err"; else : > "$dir/expected_err"; fi
ok=0
if ! cmp -s "$case.out" "$dir/out"; then
  echo "standard output differs from $case.out:"
  diff "$case.out" "$dir/out" | head -n 40
  ok=1
fi
if ! cmp -s "$dir/expected_err" "$dir/err"; then
  echo "standard error differs:"
  diff "$dir/expected_err" "$dir/err" | head -n 20
  ok=1
fi
if [ "$status" -ne 0 ]; then
  echo "exit status $status, expected 0"
  ok=1
fi
exit $ok
