#!/bin/bash
# no_regress.sh OLD NEW: two builds' solver side by side under hyperfine,
# alternated run by run: a one-off `solve` (the classic table kept in a
# cache of its own) against `--version`, `serve` ready on a table file, the
# dialogue's full build (answer 2 at the first prompt), and a million
# `solve` lines from a pipe. Prints the machine line, then each figure's
# medians and the ratio NEW / OLD.
set -euo pipefail
old=${1:?usage: no_regress.sh OLD NEW}
new=${2:?usage: no_regress.sh OLD NEW}
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
sh "$here/machine.sh"
"$new/solver" solve 1 2 3 4 5 6 7 8 9 10 11 12 > /dev/null
"$new/solver" solve --tables "$dir/table" 1 2 3 4 5 6 7 8 9 10 11 12 > /dev/null
"$new/solver" random --count 1000000 --seed 1 --no-answers > "$dir/million"
printf '2\n' > "$dir/two"
run() {  # run NAME RUNS COMMAND-WITH-@S@
  hyperfine -N --style none --warmup 2 --runs "$2" --export-json "$dir/$1.json" \
    -n "old $1" "${3//@S@/$old/solver}" -n "new $1" "${3//@S@/$new/solver}" > /dev/null
}
run version 40 "@S@ --version"
run solve 40 "@S@ solve 1 12 2 4 3 5 7 6 8 10 9 11"
hyperfine --style none --warmup 2 --runs 20 --export-json "$dir/serve.json" \
  -n "old serve ready" "bash $here/serve_ready.sh $old/solver $dir/table" \
  -n "new serve ready" "bash $here/serve_ready.sh $new/solver $dir/table" > /dev/null
hyperfine --style none --warmup 1 --runs 5 --export-json "$dir/dialogue.json" \
  -n "old dialogue build" "$old/solver < $dir/two > /dev/null" \
  -n "new dialogue build" "$new/solver < $dir/two > /dev/null" > /dev/null
hyperfine --style none --warmup 1 --runs 7 --export-json "$dir/lines.json" \
  -n "old million lines" "$old/solver solve < $dir/million > /dev/null" \
  -n "new million lines" "$new/solver solve < $dir/million > /dev/null" > /dev/null
python3 "$here/medians.py" "$dir"/{version,solve,serve,dialogue,lines}.json
