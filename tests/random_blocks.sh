#!/bin/sh
# Many draws are made, answered and written in blocks on every core: the
# lines must be the ones a draw at a time gives. The first sixteen are
# drawn one at a time by a run of sixteen; every line's answer is the one
# solve gives its pattern; three blocks and more of a level and of all.
solver=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
ok=0
for draw in "--level 12" ""; do
  # shellcheck disable=SC2086
  "$solver" random $draw --count 70000 --seed 4 > "$dir/many" || ok=1
  # shellcheck disable=SC2086
  "$solver" random $draw --count 16 --seed 4 > "$dir/few" || ok=1
  head -16 "$dir/many" | cmp -s - "$dir/few" || { echo "random $draw: the first draws differ"; ok=1; }
  [ "$(wc -l < "$dir/many")" -eq 70000 ] || { echo "random $draw: $(wc -l < "$dir/many") lines"; ok=1; }
  cut -f1 "$dir/many" > "$dir/patterns"
  "$solver" solve < "$dir/patterns" > "$dir/solved"
  cmp -s "$dir/solved" "$dir/many" || { echo "random $draw: answers differ from solve's"; ok=1; }
  # solve's lines, made on every core, come in the order of its input.
  cut -f1 "$dir/solved" | cmp -s - "$dir/patterns" || { echo "solve: the lines are not in their input's order"; ok=1; }
done
exit $ok
