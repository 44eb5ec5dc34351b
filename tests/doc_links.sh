#!/bin/sh
# doc_links.sh ROOT: every relative link of README.md and doc/*.md names a
# file that is there, and a link into a Markdown file's section names a
# heading it has.
root=$1
ok=0
anchor_of() { echo "$1" | sed 's/^#* *//' | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'; }
for page in "$root"/README.md "$root"/doc/*.md; do
  folder=$(dirname "$page")
  for link in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//'); do
    case $link in http://* | https://* | mailto:*) continue ;; esac
    file=${link%%#*}
    section=
    case $link in *'#'*) section=${link#*#} ;; esac
    target=$page
    [ -n "$file" ] && target=$folder/$file
    [ -e "$target" ] || { echo "$page: no such file: $link"; ok=1; continue; }
    [ -n "$section" ] || continue
    found=1
    while IFS= read -r heading; do
      [ "$(anchor_of "$heading")" = "$section" ] && { found=0; break; }
    done <<EOT
$(grep '^#' "$target")
EOT
    [ $found -eq 0 ] || { echo "$page: no section $section in $target"; ok=1; }
  done
done
exit $ok
