#!/bin/bash
# A program that writes a line to solve (or apply) and waits for its answer
# gets it while standard input stays open: coprocess.sh SOLVER.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "$*"; exit 1; }

# Asks each question of its arguments in turn and checks each answer, read
# within 20 s, standard input open throughout.
converse() {
  local command=$1 && shift
  coproc ASKED { exec $command 2> "$dir/err"; }
  while [ $# -gt 0 ]; do
    printf '%s\n' "$1" >&"${ASKED[1]}"
    IFS= read -r -t 20 answer <&"${ASKED[0]}" || fail "$command: no answer to \"$1\" while input stays open"
    [ "$answer" = "$2" ] || fail "$command: \"$1\" answered \"$answer\", expected \"$2\""
    shift 2
  done
  exec {ASKED[1]}>&-
  wait "$ASKED_PID" || fail "$command: exit status $?: $(cat "$dir/err")"
}

tab=$(printf '\t')
converse "$solver solve --pieces 8 --window 4 --no-cache" \
  "1 2 3 4 5 6 7 8" "1 2 3 4 5 6 7 8${tab}0${tab}" \
  "1 5 4 3 2 6 7 8" "1 5 4 3 2 6 7 8${tab}1${tab}1" \
  "1 2 3 4 8 7 6 5" "1 2 3 4 8 7 6 5${tab}1${tab}4"
converse "$solver apply --pieces 8 --window 4" \
  "1 5 4 3 2 6 7 8${tab}1" "1 2 3 4 5 6 7 8" \
  "1 2 3 4 5 6 7 8${tab}14" "1 5 4 3 8 7 6 2"
echo "answered line by line"
