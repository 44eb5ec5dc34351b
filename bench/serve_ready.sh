#!/bin/bash
# serve_ready.sh SOLVER TABLE: starts `SOLVER serve` on the table file TABLE
# and ends it as soon as it says where it listens: timed by hyperfine, how
# long a server takes to be ready.
set -euo pipefail
exec 3< <(exec "$1" serve --listen 127.0.0.1:0 --tables "$2" 2> /dev/null)
server=$!
read -r _ <&3
kill "$server"
wait "$server" 2> /dev/null || true
