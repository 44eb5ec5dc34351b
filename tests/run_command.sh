#!/bin/sh
# Runs one recorded command line: run_command.sh SOLVER CASE runs SOLVER with
# the arguments in CASE.args (one a line), standard input from CASE.in (none:
# empty), and compares standard output with CASE.out, standard error with
# CASE.err (none: empty) and the exit status with CASE.status (none: 0).
solver=$1
case=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
set --
while IFS= read -r arg; do set -- "$@" "$arg"; done < "$case.args"
input=/dev/null
[ -f "$case.in" ] && input=$case.in
"$solver" "$@" < "$input" > "$dir/out" 2> "$dir/err"
status=$?
expected_status=0
[ -f "$case.status" ] && expected_status=$(cat "$case.status")
[ -f "$case.out" ] && cp "$case.out" "$dir/expected_out" || : > "$dir/expected_out"
[ -f "$case.err" ] && cp "$case.err" "$dir/expected_err" || : > "$dir/expected_err"
ok=0
if ! cmp -s "$dir/expected_out" "$dir/out"; then
  echo "standard output differs:"; diff "$dir/expected_out" "$dir/out" | head -n 40; ok=1
fi
if ! cmp -s "$dir/expected_err" "$dir/err"; then
  echo "standard error differs:"; diff "$dir/expected_err" "$dir/err" | head -n 20; ok=1
fi
if [ "$status" -ne "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; ok=1
fi
exit $ok
