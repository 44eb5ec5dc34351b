#!/bin/sh
# machine.sh: the line that heads a table of figures: the commit measured,
# the date, and this machine's cores and memory.
tree=$(dirname "$0")
commit=$(git -C "$tree" rev-parse --short HEAD 2> /dev/null || echo "no commit")
dirty=$(git -C "$tree" status --porcelain --untracked-files=no 2> /dev/null | head -n 1)
[ -n "$dirty" ] && commit="$commit with changes"
memory=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
echo "commit $commit, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $memory GiB"
