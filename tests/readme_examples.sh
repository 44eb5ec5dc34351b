#!/bin/sh
# readme_examples.sh SOLVER README: every example of the README that runs
# solver ("    $ solver ...", its output on the lines after it, up to the next
# "    $" or the end of the block) is run, with SOLVER as solver and a cache
# of its own, and must write what the README shows. Tabs are shown there as
# spaces, so runs of blanks compare as one.
solver=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
readme=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
# The examples, one file each: NUMBER.cmd and NUMBER.out.
awk -v dir="$dir" '
  function close_case() { if (n) { close(dir "/" n ".cmd"); close(dir "/" n ".out") } open = 0 }
  /^    \$ solver / { close_case(); n++; open = 1; print substr($0, 7) > (dir "/" n ".cmd"); printf "" > (dir "/" n ".out"); next }
  /^    \$/ || !/^    / { close_case(); next }
  open { print substr($0, 5) > (dir "/" n ".out") }
' "$readme"
[ -f "$dir/1.cmd" ] || { echo "no examples found in $readme"; exit 1; }
squeeze() { sed 's/[[:blank:]]\{1,\}/ /g; s/^ //; s/ $//' "$1"; }
solver() { "$solver" "$@"; }
ok=0
cd "$dir" || exit 1
for cmd in $(ls "$dir" | sed -n 's/\.cmd$//p' | sort -n); do
  line=$(cat "$cmd.cmd")
  eval "$line" > "$cmd.got" 2> "$cmd.err" || { echo "failed: $line"; cat "$cmd.err"; ok=1; continue; }
  squeeze "$cmd.got" > "$cmd.got.squeezed"
  squeeze "$cmd.out" > "$cmd.out.squeezed"
  if ! cmp -s "$cmd.out.squeezed" "$cmd.got.squeezed"; then
    echo "differs from the README: $line"; diff "$cmd.out.squeezed" "$cmd.got.squeezed" | head -n 20; ok=1
  fi
done
exit $ok
