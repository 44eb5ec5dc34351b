#!/bin/sh
# table_file.sh SOLVER: the compact table's file. Made when missing and read
# when there; every damaged file is refused with its reason and built again;
# a folder that cannot be written and a write that fails cost only the file;
# two processes starting at once leave one whole file.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'chmod -R u+w "$dir" 2> /dev/null; rm -rf "$dir"' EXIT
ok=0
pattern="1 2 3 9 8 11 10 4 5 6 7 12"
answer=$(printf '%s\t2\t53' "$pattern")
file=$dir/cache/solver/distances-1
size=19958584

# solve_with ENVIRONMENT...: runs solve, its output to $dir/out and $dir/err.
solve_with() {
  env "$@" "$solver" solve $pattern > "$dir/out" 2> "$dir/err"
  echo $? > "$dir/status"
}
# expect NAME ERR: the answer on standard output, status 0, and standard
# error exactly ERR (a line, or empty).
expect() {
  if [ "$(cat "$dir/out")" != "$answer" ] || [ "$(cat "$dir/status")" != 0 ] || [ "$(cat "$dir/err")" != "$2" ]; then
    echo "$1: status $(cat "$dir/status"), output $(cat "$dir/out"), standard error:"; cat "$dir/err"
    echo "expected standard error: $2"
    ok=1
  fi
}
# sound NAME: the file is a whole one again: read without a word.
sound() {
  solve_with XDG_CACHE_HOME="$dir/cache"
  expect "$1, read again" ""
  [ "$(wc -c < "$file")" -eq "$size" ] || { echo "$1: the file has $(wc -c < "$file") bytes"; ok=1; }
  leftovers=$(ls "$dir/cache/solver" | grep -v -x distances-1)
  [ -z "$leftovers" ] || { echo "$1: left behind: $leftovers"; ok=1; }
}

solve_with XDG_CACHE_HOME="$dir/cache"
expect "first run" ""
[ -f "$file" ] || { echo "no file made at $file"; exit 1; }
sound "first run"
cp "$file" "$dir/good"
HOME="$dir/home" env -u XDG_CACHE_HOME "$solver" levels > /dev/null 2>&1
[ -f "$dir/home/.cache/solver/distances-1" ] || { echo "no file under HOME/.cache without XDG_CACHE_HOME"; ok=1; }

# refused NAME REASON: the file, spoilt just before, must be refused with
# REASON, the pattern answered, and a sound file left.
refused() {
  solve_with XDG_CACHE_HOME="$dir/cache"
  expect "$1" "solver: the table file $file cannot be used ($2); it is built again"
  sound "$1"
}
fresh() { cp "$dir/good" "$file"; }
flip() {  # flip OFFSET: one byte of the file changed
  byte=$(od -An -tu1 -j "$1" -N1 "$file" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$file" bs=1 seek="$1" conv=notrunc 2> /dev/null
}
head -c 1000 "$dir/good" > "$file"; refused truncated "1000 bytes, not $size"
: > "$file"; refused empty "0 bytes, not $size"
fresh; printf x >> "$file"; refused "another size" "$((size + 1)) bytes, not $size"
fresh; flip 3; refused "a byte of the header" "not a table file of this program"
fresh; printf '\002' | dd of="$file" bs=1 seek=8 conv=notrunc 2> /dev/null; refused "another version" "format version 2, not 1"
fresh; flip 48; refused "a byte of a level size" "its level sizes do not add up to all patterns"
fresh; flip 1000000; refused "a byte of the body" "its checksum does not match"

# A directory where the file goes: refused, and it cannot be replaced.
rm -f "$file"
mkdir "$file"
solve_with XDG_CACHE_HOME="$dir/cache"
expect "a directory" "$(printf '%s\n%s' "solver: the table file $file cannot be used (not a regular file); it is built again" \
  "solver: cannot write the table file $file: Is a directory; the answers come from memory")"
rmdir "$file"

# A folder that cannot be written, a write that fails: the answers still come.
solve_with XDG_CACHE_HOME=/proc/solver-cache
expect "a folder that cannot be made" \
  "solver: cannot write the table file /proc/solver-cache/solver/distances-1: No such file or directory; the answers come from memory"
rm -rf "$dir/cache"
mkdir -p "$dir/cache/solver"
(trap '' XFSZ; ulimit -f 1000; exec env XDG_CACHE_HOME="$dir/cache" "$solver" solve $pattern) > "$dir/out" 2> "$dir/err"
echo $? > "$dir/status"
expect "a write that fails" \
  "solver: cannot write the table file $file: File too large; the answers come from memory"
[ -z "$(ls "$dir/cache/solver")" ] || { echo "a failed write left: $(ls "$dir/cache/solver")"; ok=1; }

# --no-cache writes nothing; --tables names the file.
env XDG_CACHE_HOME="$dir/cache" "$solver" solve --no-cache $pattern > "$dir/out" 2> "$dir/err"
echo $? > "$dir/status"
expect "--no-cache" ""
[ -z "$(ls "$dir/cache/solver")" ] || { echo "--no-cache wrote: $(ls "$dir/cache/solver")"; ok=1; }
"$solver" solve --tables "$dir/named" $pattern > "$dir/out" 2> "$dir/err"
echo $? > "$dir/status"
expect "--tables" ""
cmp -s "$dir/named" "$dir/good" || { echo "--tables did not write the same file"; ok=1; }

# Two at once, into an empty folder: both answer, one whole file is left.
rm -rf "$dir/cache"
env XDG_CACHE_HOME="$dir/cache" "$solver" solve $pattern > "$dir/one" 2>&1 &
first=$!
env XDG_CACHE_HOME="$dir/cache" "$solver" solve $pattern > "$dir/two" 2>&1
wait $first
[ "$(cat "$dir/one")" = "$answer" ] && [ "$(cat "$dir/two")" = "$answer" ] || {
  echo "two at once:"; cat "$dir/one" "$dir/two"; ok=1; }
sound "two at once"
cmp -s "$file" "$dir/good" || { echo "two at once left another file"; ok=1; }
exit $ok
