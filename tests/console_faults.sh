#!/bin/sh
# Lost output and failed input are failures: each case below must end with
# the exit status given and exactly the line given on standard error.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failed=0

# check NAME STATUS ERROR: compares $dir/status and $dir/err.
check() {
  status=$(cat "$dir/status")
  if [ "$status" != "$2" ] || [ "$(cat "$dir/err")" != "$3" ]; then
    echo "$1: exit status $status, standard error:"; cat "$dir/err"
    echo "expected status $2 and: $3"
    failed=1
  fi
}

# run NAME STATUS ERROR COMMAND...: runs COMMAND with standard error to a file.
run() {
  name=$1; status=$2; error=$3; shift 3
  "$@" 2> "$dir/err"
  echo $? > "$dir/status"
  check "$name" "$status" "$error"
}

full="solver: write error: No space left on device"
closed="solver: write error: Bad file descriptor"
run "dialogue to a full disk" 1 "$full" sh -c "printf '2\n' | \"$solver\" > /dev/full"
run "dialogue to a closed output" 1 "$closed" sh -c "printf '2\n' | \"$solver\" >&-"
run "levels to a full disk" 1 "$full" sh -c "\"$solver\" levels > /dev/full"
run "solve to a closed output" 1 "$closed" sh -c "\"$solver\" solve 1 2 3 9 8 11 10 4 5 6 7 12 >&-"
run "dialogue reading a directory" 1 "solver: read error: Is a directory" sh -c "\"$solver\" < / > /dev/null"
run "dialogue reading a closed input" 1 "solver: read error: Bad file descriptor" sh -c "\"$solver\" <&- > /dev/null"
run "solve reading a directory" 1 "solver: read error: Is a directory" sh -c "\"$solver\" solve < / > /dev/null"

# A broken pipe with SIGPIPE ignored: the writer learns of it from the write.
(
  trap '' PIPE
  { "$solver" list 2> "$dir/err"; echo $? > "$dir/status"; } | head -n 1 > /dev/null
)
check "list into a closed pipe, SIGPIPE ignored" 1 "solver: write error: Broken pipe"
# With SIGPIPE as it comes, the signal ends the program, as for any tool.
{ "$solver" list 2> "$dir/err"; echo $? > "$dir/status"; } | head -n 1 > /dev/null
check "list into a closed pipe" 141 ""
exit $failed
