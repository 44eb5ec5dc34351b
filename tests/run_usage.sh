#!/bin/sh
# Runs every usage error of a table (usage_errors.txt): run_usage.sh SOLVER
# TABLE. Each must exit with status 2, write nothing on standard output and
# exactly its line on standard error.
solver=$1
table=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failed=0
set -f  # no argument is a file pattern
tab=$(printf '\t')
while IFS=$tab read -r name args expected; do
  case $name in '#'* | '') continue ;; esac
  # The arguments hold no blanks of their own: split them by spaces.
  # shellcheck disable=SC2086
  "$solver" $args < /dev/null > "$dir/out" 2> "$dir/err"
  status=$?
  if [ "$status" -ne 2 ] || [ -s "$dir/out" ] || [ "$(cat "$dir/err")" != "$expected" ]; then
    echo "$name ($args): exit status $status, standard output $(wc -c < "$dir/out") bytes, standard error:"
    cat "$dir/err"
    echo "expected: $expected"
    failed=1
  fi
done < "$table"
exit $failed
