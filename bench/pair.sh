#!/bin/sh
# pair.sh RUNS 'COMMAND A' 'COMMAND B' ...: commands side by side as whole
# processes, timed by hyperfine (RUNS runs each after a warm-up run; each
# command a line of sh, `build/solver <<< 2` feeding the dialogue its answer,
# its output thrown away). Prints the commit, the date and the machine, then
# a Markdown table of each command's median and its ratio to A's; with
# EXPORT=FILE.json, hyperfine's own JSON too.
set -eu
runs=$1
shift
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
hyperfine --style none --shell bash --warmup 1 --runs "$runs" --export-json "$dir/runs.json" "$@" > /dev/null
[ -n "${EXPORT:-}" ] && cp "$dir/runs.json" "$EXPORT"
sh "$here/machine.sh"
echo
/usr/bin/python3 "$here/medians.py" "$dir/runs.json"
