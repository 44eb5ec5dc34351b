#!/bin/sh
# docs_agree.sh SOLVER MANPAGE GUIDE [SERVE]: the commands and options of
# the usage text, which is made from the table of commands, are those of the
# man page and the command line's guide (doc/command-line.md), so that none
# of the three drifts from the others.
# SERVE is ON when the server is built in (else the documents' serve is
# allowed to be missing from the program).
solver=$1
page=$2
guide=$3
serve=${4:-OFF}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$solver" --help > "$dir/help" || { echo "solver --help failed"; exit 1; }
# The usage lines: "solver COMMAND SYNOPSIS", up to the first empty line.
sed -n '1,/^$/p' "$dir/help" | sed -n 's/^\(Usage:\)\{0,1\} *\(solver [a-z].*\)$/\2/p' > "$dir/synopses"
[ -s "$dir/synopses" ] || { echo "no usage lines in solver --help"; exit 1; }
ok=0
while IFS= read -r synopsis; do
  grep -qF -- "    $synopsis" "$guide" || { echo "$guide lacks the usage line: $synopsis"; ok=1; }
  command=$(echo "$synopsis" | cut -d' ' -f2)
  grep -q "^\.B solver $command\$" "$page" || { echo "the man page's synopsis lacks: solver $command"; ok=1; }
  grep -q "^\.BR\{0,1\} \"\{0,1\}$command\b" "$page" || { echo "the man page describes no command $command"; ok=1; }
  for option in $(echo "$synopsis" | grep -o -- '--[a-z-]*'); do
    escaped=$(echo "$option" | sed 's/-/\\\\-/g')
    grep -q -- "$escaped" "$page" || { echo "the man page lacks $option of $command"; ok=1; }
  done
done < "$dir/synopses"
# And the other way: every command the man page describes is in the table.
for command in $(sed -n 's/^\.B solver \([a-z]*\)$/\1/p' "$page"); do
  [ "$command" = serve ] && [ "$serve" != ON ] && continue
  grep -q "^solver $command\b" "$dir/synopses" || { echo "the man page names a command the program lacks: $command"; ok=1; }
done
exit $ok
