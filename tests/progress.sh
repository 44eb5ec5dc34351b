#!/bin/sh
# progress.sh SOLVER: a build that takes seconds shows its level, how far
# through it and the time so far on standard error at a terminal, on one line
# rewritten in place and wiped at the end; standard output is what it is
# without a terminal, and without one nothing more is written at all.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
ok=0
command -v script > /dev/null || { echo "script (util-linux) is needed for a terminal"; exit 1; }
build="levels --pieces 13 --window 2 --no-cache"

# shellcheck disable=SC2086
"$solver" $build > "$dir/plain" 2> "$dir/plain_err" || { echo "$build failed"; exit 1; }
[ -s "$dir/plain_err" ] && { echo "without a terminal, standard error:"; cat "$dir/plain_err"; ok=1; }

# Standard error on a terminal of script's, standard output to a file.
script -qec "'$solver' $build > '$dir/out'" "$dir/terminal" > /dev/null || { echo "under script: failed"; exit 1; }
cmp -s "$dir/plain" "$dir/out" || { echo "at a terminal, standard output differs"; ok=1; }
tr '\r' '\n' < "$dir/terminal" > "$dir/lines"
grep -q '^solver: level [0-9]*, [0-9]*%, [0-9]* s' "$dir/lines" || { echo "no progress line:"; cat -v "$dir/terminal"; ok=1; }
# What follows the last progress line wipes it (script's own lines aside).
esc=$(printf '\033')
awk -v wipe="${esc}[K" '/^solver: level / { last = NR } { line[NR] = $0 } END { exit !(last && line[last + 1] == wipe) }' \
  "$dir/lines" || { echo "the line is not wiped at the end:"; cat -v "$dir/terminal"; ok=1; }

# The server's build shows the same line, wiped before the server says its
# tables are ready; it is stopped once it listens.
serve="serve --pieces 13 --window 2 --no-cache --listen 127.0.0.1:0"
script -qec "'$solver' $serve > '$dir/serve_out' & pid=\$!
  tries=0
  until grep -q listening '$dir/serve_out' || [ \$tries -ge 600 ]; do sleep 0.1; tries=\$((tries + 1)); done
  kill -INT \$pid; wait \$pid" "$dir/serve_terminal" > /dev/null || { echo "serve under script: failed"; ok=1; }
tr '\r' '\n' < "$dir/serve_terminal" > "$dir/serve_lines"
grep -q '^solver: level [0-9]*, [0-9]*%, [0-9]* s' "$dir/serve_lines" ||
  { echo "no progress line from serve:"; cat -v "$dir/serve_terminal"; ok=1; }
awk -v wipe="${esc}[K" '/^solver: level / { last = NR } { line[NR] = $0 } END { exit !(last && index(line[last + 1], wipe) == 1) }' \
  "$dir/serve_lines" || { echo "serve's line is not wiped:"; cat -v "$dir/serve_terminal"; ok=1; }
grep -q 'the tables ready in' "$dir/serve_lines" || { echo "serve did not get ready:"; cat -v "$dir/serve_terminal"; ok=1; }
exit $ok
