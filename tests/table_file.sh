#!/bin/sh
# table_file.sh SOLVER: the compact table's file. Made when missing and read
# when there; every damaged file is refused with its reason and built again;
# whatever else is at the path is left exactly as it is; a folder that cannot
# be written and a write that fails cost only the file; two processes
# starting at once leave one whole file; a table changed under a running
# process changes none of its answers.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'chmod -R u+w "$dir" 2> /dev/null; rm -rf "$dir"' EXIT
ok=0
pattern="1 2 3 9 8 11 10 4 5 6 7 12"
answer=$(printf '%s\t2\t53' "$pattern")
file=$dir/cache/solver/distances-12-6
size=20135656
short=19988200  # what a table of no level past the first would take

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
  leftovers=$(ls "$dir/cache/solver" | grep -v -x distances-12-6)
  [ -z "$leftovers" ] || { echo "$1: left behind: $leftovers"; ok=1; }
}

solve_with XDG_CACHE_HOME="$dir/cache"
expect "first run" ""
[ -f "$file" ] || { echo "no file made at $file"; exit 1; }
sound "first run"
cp "$file" "$dir/good"
HOME="$dir/home" env -u XDG_CACHE_HOME "$solver" levels > /dev/null 2>&1
[ -f "$dir/home/.cache/solver/distances-12-6" ] || { echo "no file under HOME/.cache without XDG_CACHE_HOME"; ok=1; }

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
put() {  # put OFFSET BYTE: one byte of the file set, as an octal escape
  printf "\\$2" | dd of="$file" bs=1 seek="$1" conv=notrunc 2> /dev/null
}
head -c 1000 "$dir/good" > "$file"; refused truncated "1000 bytes, not $short"
fresh; printf x >> "$file"; refused "another size" "$((size + 1)) bytes, not $size"
# The header's fields (src/study/table_file.cpp): the version at 8, the
# pieces at 16, the window at 20, the levels at 24, the pieces placed at 32,
# the ranks of a block count at 36 (16384 here), the level sizes from 48.
fresh; put 8 004; refused "another version" "format version 4, not 6"
fresh; put 16 015; refused "another number of pieces" "made for 13 pieces, not 12"
fresh; put 20 005; refused "another move" "made for moves of 5, not 6"
fresh; put 24 016; refused "another level count" "made for 14 levels, not 15"
fresh; put 32 004; refused "a database's field" "made for the placements of other pieces"
fresh; put 37 020; refused "other blocks" "block counts of 4096 ranks, not 16384"
fresh; put 37 000; refused "no blocks" "it keeps no block counts"
fresh; flip 56; refused "a byte of a level size" "its level sizes do not add up to all patterns"
# Two sizes of 2^63 more each still add up, in 64 bits, to all patterns.
fresh; put 63 200; put 71 200; refused "level sizes that wrap around" "its level sizes do not add up to all patterns"
fresh; flip 1100; refused "a byte of the index pages' checksums" "its checksum does not match"
fresh; flip 5000; refused "a byte of the index" "its checksum does not match"
# A byte of the body, in chunk 60 of 1229 (the 51st of its cells): an answer that reads only the
# chunks it needs leaves it alone, and a read of the whole file names it.
fresh; flip 1000000; cp "$file" "$dir/spoilt"
solve_with XDG_CACHE_HOME="$dir/cache"
expect "a byte of a chunk not read" ""
cmp -s "$file" "$dir/spoilt" || { echo "a chunk not read was written again"; ok=1; }
env XDG_CACHE_HOME="$dir/cache" "$solver" random --seed 1 --count 100 > /dev/null 2> "$dir/err"
[ "$(cat "$dir/err")" = "solver: the table file $file cannot be used (its chunk 60 does not match its checksum); it is built again" ] ||
  { echo "a byte of the body, read whole:"; cat "$dir/err"; ok=1; }
sound "a byte of the body"

# Whatever else is at the path is left exactly as it is, the answers coming
# from memory: each case of the table below is made by make_hostile.
make_hostile() {
  rm -rf "$dir/hostile" && mkdir "$dir/hostile" && cd "$dir/hostile" || exit 1
  mkfifo fifo
  printf 'my notes\n' > notes.txt
  : > empty
  head -c 8 "$dir/good" | tr S s > almost  # one letter from the magic
  mkdir folder
  ln -s nowhere dangling
  head -c 1000 "$dir/good" > short
  ln -s short link-to-damaged
  python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket")' 2> /dev/null
  [ "$(id -u)" = 0 ] && mknod null c 1 3
  cd - > /dev/null || exit 1
}
state() { (cd "$dir/hostile" && ls -l --time-style=+ && cat notes.txt short almost | cksum); }
hostile() {
  case=$1
  [ -e "$dir/hostile/$case" ] || [ -L "$dir/hostile/$case" ] || return 0  # no socket or device here
  before=$(state)
  timeout 20 "$solver" solve --tables "$dir/hostile/$case" $pattern > "$dir/out" 2> "$dir/err"
  echo $? > "$dir/status"
  expect "--tables $case" "solver: the table file $dir/hostile/$case is left as it is ($2); the answers come from memory"
  [ "$(state)" = "$before" ] || { echo "--tables $case changed what is there:"; state; ok=1; }
}
make_hostile
while read -r case what; do hostile "$case" "$what"; done << CASES
fifo a FIFO
notes.txt not a table file of this program
empty not a table file of this program
almost not a table file of this program
folder a folder
dangling a symbolic link to nothing
link-to-damaged 1000 bytes, not $short, behind a symbolic link
socket a socket
null a device
CASES

# The cache's own file follows the same rule, for every command that reads
# it; a FIFO there blocks none of them.
rm -f "$file"
mkfifo "$file"
for command in "solve $pattern" "random --seed 1" levels; do
  # shellcheck disable=SC2086
  timeout 20 env XDG_CACHE_HOME="$dir/cache" "$solver" $command > "$dir/out" 2> "$dir/err"
  status=$?
  [ "$status" = 0 ] && [ -s "$dir/out" ] && [ -p "$file" ] &&
    [ "$(cat "$dir/err")" = "solver: the table file $file is left as it is (a FIFO); the answers come from memory" ] ||
    { echo "$command with a FIFO in the cache: status $status"; cat "$dir/err"; ok=1; }
done
rm -f "$file"

# A name that ends in a slash is a folder's: a usage error, and nothing made.
"$solver" solve --tables "$dir/no/such/" $pattern > "$dir/out" 2> "$dir/err"
status=$?
[ $status = 2 ] && [ ! -e "$dir/no" ] && grep -q -e '--tables must be a file name, not ' "$dir/err" ||
  { echo "--tables DIR/: status $status"; cat "$dir/err"; ok=1; }

# A table changed under a running solve: truncated once the first answers
# are out, it changes none of the later ones, and the process lives on.
cp "$dir/good" "$dir/live"
mkfifo "$dir/lines"
lines=300
far="1 12 11 10 9 8 7 6 5 4 3 2"
"$solver" solve --tables "$dir/live" < "$dir/lines" > "$dir/out" 2> "$dir/err" &
live=$!
exec 3> "$dir/lines"
i=0; while [ $i -lt $lines ]; do echo "$pattern" >&3; i=$((i + 1)); done
for _ in $(seq 100); do [ "$(wc -l < "$dir/out")" -ge 256 ] && break; sleep 0.1; done
: > "$dir/live"
i=0; while [ $i -lt $lines ]; do echo "$far" >&3; i=$((i + 1)); done
exec 3>&-
wait $live
status=$?
[ "$status" = 0 ] && [ "$(grep -c -x "$answer" "$dir/out")" = $lines ] &&
  [ "$(grep -c -x "$(printf '%s\t13\t6564541641454' "$far")" "$dir/out")" = $lines ] ||
  { echo "a table truncated under solve: status $status, $(wc -l < "$dir/out") lines"; cat "$dir/err"; ok=1; }

# A folder that cannot be written, a write that fails: the answers still come.
solve_with XDG_CACHE_HOME=/proc/solver-cache
expect "a folder that cannot be made" \
  "solver: cannot write the table file /proc/solver-cache/solver/distances-12-6: No such file or directory; the answers come from memory"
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
# A build killed at any moment of its write leaves nothing behind: the
# file is written nameless, and is either whole at its path or not there.
for delay in 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0 1.2 1.5 2.0; do
  rm -rf "$dir/killed"
  mkdir "$dir/killed"
  "$solver" levels --pieces 12 --window 4 --tables "$dir/killed/t" > /dev/null 2>&1 &
  sleep "$delay"
  kill -9 $! 2> /dev/null
  wait $! 2> /dev/null
  left=$(ls -A "$dir/killed")
  [ -z "$left" ] || [ "$left" = t ] || { echo "a build killed after $delay s left: $left"; ok=1; }
  if [ "$left" = t ]; then
    "$solver" levels --pieces 12 --window 4 --tables "$dir/killed/t" > /dev/null 2> "$dir/err"
    [ -s "$dir/err" ] && { echo "a build killed after $delay s left a file that is not whole:"; cat "$dir/err"; ok=1; }
  fi
done

# A file is made for one shape: its name says which, and a file of one shape
# named for another is refused by its header and made again for that one.
rm -rf "$dir/cache"
env XDG_CACHE_HOME="$dir/cache" "$solver" levels --pieces 8 --window 4 > "$dir/out" 2> "$dir/err"
[ -f "$dir/cache/solver/distances-8-4" ] && [ ! -e "$file" ] || {
  echo "the 8/4 file: $(ls "$dir/cache/solver")"; ok=1; }
"$solver" levels --pieces 8 --window 4 --tables "$dir/shaped" > "$dir/levels_8_4" 2> "$dir/err"
"$solver" solve --pieces 8 --window 3 --tables "$dir/shaped" 1 2 3 4 5 6 7 8 > "$dir/out" 2> "$dir/err"
[ "$(cat "$dir/err")" = "solver: the table file $dir/shaped cannot be used (made for moves of 4, not 3); it is built again" ] ||
  { echo "a file of 8/4 read as 8/3:"; cat "$dir/err"; ok=1; }
[ "$(cat "$dir/out")" = "$(printf '1 2 3 4 5 6 7 8\t0\t')" ] || { echo "8/3 from a file of 8/4: $(cat "$dir/out")"; ok=1; }
"$solver" levels --pieces 9 --window 3 --tables "$dir/shaped" > /dev/null 2> "$dir/err"
grep -q "(made for 8 pieces, not 9)" "$dir/err" || { echo "a file of 8 pieces read as 9:"; cat "$dir/err"; ok=1; }
"$solver" levels --pieces 9 --window 3 --tables "$dir/shaped" > /dev/null 2> "$dir/err"
[ -s "$dir/err" ] && { echo "the file made again for 9/3 is not read:"; cat "$dir/err"; ok=1; }
exit $ok
