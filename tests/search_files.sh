#!/bin/sh
# search_files.sh SOLVER: the search's databases' files, kept beside the
# table file's path, follow the table file's rules (table_file.sh). Beside a
# device, a FIFO or a folder nothing is written, and the databases are kept
# in memory; at the database's own path, whatever is not a table file of
# this program is left exactly as it is; a damaged database of its own is
# built again and put in place once, and read silently the next time.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
ok=0
# Nineteen by sevens: one database of pieces 2 to 8, 402608 bytes, built in
# a tenth of a second.
shape="--pieces 19 --window 7"
# shellcheck disable=SC2086
pattern=$("$solver" apply $shape 1234567)
name=placed-2-3-4-5-6-7-8
# shellcheck disable=SC2086
"$solver" solve $shape --tables "$dir/made" $pattern > "$dir/answer" 2> "$dir/err" && [ ! -s "$dir/err" ] &&
  [ -f "$dir/made.$name" ] || { echo "no database made beside $dir/made:"; cat "$dir/err"; exit 1; }
good=$dir/made.$name
size=$(wc -c < "$good")

# run TABLES: solve with --tables TABLES; its lines in $dir/out and $dir/err.
run() {
  # shellcheck disable=SC2086
  timeout 20 "$solver" solve $shape --tables "$1" $pattern > "$dir/out" 2> "$dir/err"
  echo $? > "$dir/status"
}
# answered NAME ERR: the answer, status 0, and standard error exactly ERR.
answered() {
  cmp -s "$dir/out" "$dir/answer" && [ "$(cat "$dir/status")" = 0 ] && [ "$(cat "$dir/err")" = "$2" ] || {
    echo "$1: status $(cat "$dir/status"), output $(cat "$dir/out"), standard error:"; cat "$dir/err"
    echo "expected: $2"; ok=1; }
}
flip() {  # flip FILE OFFSET: one byte of the file changed
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2> /dev/null
}
# What stands at --tables, or at the database's own path, made fresh for
# each case: `kept` is left as it is, `damaged` is built again.
make_case() {
  rm -rf "$dir/case" && mkdir "$dir/case" && cd "$dir/case" || exit 1
  case $1 in
    device) ln -s /dev/null device ;;  # no mknod without root: a link to one
    fifo) mkfifo fifo ;;
    folder) mkdir folder ;;
    fifo-database) mkfifo "t.$name" ;;
    empty-database) : > "t.$name" ;;
    magic-database) cp "$good" "t.$name" && flip "t.$name" 0 ;;
    truncated) head -c 1000 "$good" > "t.$name" ;;
    header) cp "$good" "t.$name" && flip "t.$name" 24 ;;
    body) cp "$good" "t.$name" && flip "t.$name" 300000 ;;
  esac
  cd - > /dev/null || exit 1
}
state() { (cd "$dir/case" && ls -l --time-style=+ && find . -type f -exec cat {} + | cksum); }
while read -r case at how why; do
  make_case "$case"
  before=$(state)
  tables=$dir/case/$at
  database=$tables.$name
  [ "$at" = t ] && where=$database || where=$tables
  run "$tables"
  if [ "$how" = kept ]; then
    answered "$case" "solver: the table file $where is left as it is ($why); the answers come from memory"
    [ "$(state)" = "$before" ] || { echo "$case: what is there was changed:"; state; ok=1; }
  else
    answered "$case" "solver: the table file $where cannot be used ($why); it is built again"
    cmp -s "$database" "$good" || { echo "$case: the database built again is not the one made first"; ok=1; }
    run "$tables"
    answered "$case, read again" ""
  fi
  left=$(ls -A "$dir/case" | grep -v -x -e "$at" -e "t.$name")
  [ -z "$left" ] || { echo "$case: left beside it: $left"; ok=1; }
done << CASES
device device kept a device
fifo fifo kept a FIFO
folder folder kept a folder
fifo-database t kept a FIFO
empty-database t kept not a table file of this program
magic-database t kept not a table file of this program
truncated t damaged 1000 bytes, not $size
header t damaged its checksum does not match
body t damaged its chunk 17 does not match its checksum
CASES
exit $ok
