#!/bin/sh
# memory_limits.sh SOLVER [FROM TO STEP [SERVE_FROM SERVE_TO]]: under every
# limit of the address space from FROM to TO KB (in steps of STEP), each
# command either works or ends with status 1 and one line on standard
# error, "solver: ...": never by a signal, std::terminate or an uncaught
# exception, wherever the memory runs out (a table, a thread, the counts of
# a level's blocks, the stack). From SERVE_FROM to SERVE_TO KB, a server
# that starts answers or closes every request.
solver=$1
from=${2:-20000}
to=${3:-60000}
step=${4:-700}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0

check() {  # check LIMIT COMMAND...: a server is stopped after 2 s
  limit=$1
  shift
  seconds=20
  [ "$1" = serve ] && seconds=2
  (ulimit -v "$limit" && exec timeout -s TERM "$seconds" "$solver" "$@") > /dev/null 2> "$dir/err" < /dev/null
  status=$?
  case $status in
  0) return ;;
  1)
    if [ "$(wc -l < "$dir/err")" -eq 1 ] && grep -q '^solver: ' "$dir/err"; then return; fi ;;
  124) # a server that ran until it was stopped, its start told on standard error
    [ "$1" = serve ] && return ;;
  esac
  echo "under $limit KB, $*: status $status, standard error:"
  cat "$dir/err"
  ok=1
}

limit=$from
while [ "$limit" -le "$to" ]; do
  check "$limit" random --level 12 --seed 1 --no-cache
  check "$limit" solve --no-cache 1 2 3 9 8 11 10 4 5 6 7 12
  check "$limit" levels --pieces 11 --window 4 --no-cache
  check "$limit" random --pieces 10 --window 4 --level 5 --count 3 --seed 1
  check "$limit" list --pieces 16 --window 14 --level 2
  limit=$((limit + step))
done
# A count of shortest strings holds two layers of the patterns they pass
# through, each with room for what it can hold: eleven pieces by twos'
# reversed pattern, every pattern on one of its shortest strings, is counted
# within 100 MB of address space.
reversed="1 11 10 9 8 7 6 5 4 3 2"
# shellcheck disable=SC2086
counted=$( (ulimit -v 100000 && exec "$solver" solve --count --pieces 11 --window 2 --no-cache $reversed) 2>&1 |
  cut -f1,2,4)
[ "$counted" = "$(printf '%s\t45\t273035280663535522487992320' "$reversed")" ] ||
  { echo "the reversed count of 11/2 under 100 MB: $counted"; ok=1; }

# A server starts its threads and makes the counts of its draws at start.
limit=$from
while [ "$limit" -le "$to" ]; do
  check "$limit" serve --listen 127.0.0.1:0 --no-cache
  limit=$((limit + (step * 8)))
done

# A server that started, from its first limit up to one with room to
# spare, answers every request or closes it: no request waits for ever, and
# the server runs on until it is stopped, with status 0.
ask() {  # ask PORT: each path asked once; a line for each that got nothing
  python3 - "$1" << 'ASK'
import socket, sys
paths = ["/api/levels", "/api/solve?pattern=1,2,3,9,8,11,10,4,5,6,7,12", "/api/random?level=12&count=50",
         "/api/solve?pattern=1,2,6,11,7,3,5,10,12,8,4,9&all=1", "/"]
for path in paths:
    try:
        with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10) as s:
            s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n")
            while s.recv(65536):
                pass
    except ConnectionResetError:
        pass  # closed, with the request unread
    except OSError as e:
        print(path, e)
ASK
}
limit=${5:-0}
while [ "$limit" -gt 0 ] && [ "$limit" -le "${6:-0}" ]; do
  : > "$dir/listening"
  (ulimit -v "$limit" && exec "$solver" serve --listen 127.0.0.1:0 --no-cache) > "$dir/listening" 2> "$dir/err" &
  server=$!
  tries=0
  while ! grep -q listening "$dir/listening" && kill -0 $server 2> /dev/null && [ $tries -lt 100 ]; do
    sleep 0.1; tries=$((tries + 1))
  done
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$dir/listening")
  if [ -n "$port" ]; then
    unanswered=$(ask "$port")
    [ -z "$unanswered" ] || { echo "under $limit KB, serve left unanswered: $unanswered"; ok=1; }
    kill -TERM $server 2> /dev/null
  fi
  wait $server
  status=$?
  if [ -n "$port" ] && [ $status != 0 ]; then
    echo "under $limit KB, serve ended with status $status after its requests:"; cat "$dir/err"; ok=1
  fi
  limit=$((limit + step))
done
exit $ok
