#!/bin/sh
# solve_lines.sh SOLVER: a stream of lines is taken a line at a time and read
# as patterns on every core, several batches of them: every pattern line is
# answered, in input order, however it is spaced and however long it is
# (past the 256 bytes a line is held in, it is read as it comes); blank and
# comment lines are skipped; every other line is complained about with its
# own line number, in order. A stream of short lines alone, patterns with
# blank and comment lines between them, is answered a run of lines a thread,
# each run read, answered and written at once: its answers too are the
# pattern lines', in order.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0
"$solver" random --seed 5 --count 40000 > "$dir/answers" || exit 1
pad=$(printf '%300s' '')
near=$(printf '%250s' '')  # the held bytes end within the pattern
# Each pattern line once, decorated by its number; other lines between.
awk -F '\t' -v pad="$pad" -v near="$near" -v bad="$dir/bad" '
  {
    n++
    if (n % 7 == 0) { print ""; line++ }
    if (n % 11 == 0) { print "# a comment" pad "and more"; line++ }
    if (n % 13 == 0) { print "1 2 3 x"; line++; print line > bad }
    if (n % 17 == 0) { print "1 2 3"; line++; print line > bad }
    p = $1
    if (n % 3 == 0) p = near p
    else if (n % 5 == 0) p = p pad "# padded"
    else if (n % 19 == 0) { gsub(/ /, "\t", p) }
    print p; line++
  }' "$dir/answers" > "$dir/in"
"$solver" solve < "$dir/in" > "$dir/out" 2> "$dir/err"
status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1 for the lines that are no pattern"; ok=1; }
cmp -s "$dir/out" "$dir/answers" || { echo "the answers are not the pattern lines', in order"; ok=1; }
sed 's/^solver: line \([0-9]*\): .*/\1/' "$dir/err" | cmp -s - "$dir/bad" ||
  { echo "the complaints are not the bad lines', in order:"; head -5 "$dir/err"; ok=1; }
awk '{ n++; if (n % 7 == 0) print ""; if (n % 11 == 0) print "  # a comment"; print $1 }' FS='\t' \
  "$dir/answers" > "$dir/short"
"$solver" solve < "$dir/short" > "$dir/out" 2> "$dir/err" || { echo "short lines: exit status $?"; ok=1; }
cmp -s "$dir/out" "$dir/answers" || { echo "the answers of short lines are not the pattern lines', in order"; ok=1; }
[ -s "$dir/err" ] && { echo "short lines: complaints:"; head -3 "$dir/err"; ok=1; }
exit $ok
