#!/bin/sh
# table_layout_doc.sh ROOT: the table file's byte layout in
# doc/table-file.md is the program's: its version and header size are
# kTableVersion and kHeaderBytes (src/study/table_file.h), and the offset
# and size of each header field, in order, are those of struct Header
# (src/study/table_file.cpp), so that the document never goes stale.
root=$1
doc=$root/doc/table-file.md
ok=0
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
value() { sed -n "s/^constexpr [a-z:_0-9]* $1 = \([0-9]*\);.*/\1/p" "$2"; }
version=$(value kTableVersion "$root/src/study/table_file.h")
header=$(value kHeaderBytes "$root/src/study/table_file.h")
levels=$(value kMostLevels "$root/src/pattern/shape.h")
[ -n "$version" ] && [ -n "$header" ] && [ -n "$levels" ] || { echo "cannot read the constants"; exit 1; }
grep -q "^## The byte layout, version $version\$" "$doc" || { echo "$doc: not the layout of version $version"; ok=1; }
grep -q "^| 8 | 4 | format version, $version |\$" "$doc" || { echo "$doc: the version field does not say $version"; ok=1; }
grep -q "\`kHeaderBytes\`, $header bytes" "$doc" || { echo "$doc: the header is $header bytes"; ok=1; }
grep -q "^| $header | 8 × P |" "$doc" || { echo "$doc: the index pages' checksums do not follow the header at $header"; ok=1; }
# Offset and bytes of each field of struct Header, from its declaration.
sed -n '/^struct Header {/,/^};/p' "$root/src/study/table_file.cpp" | awk -v levels="$levels" '
  function size(type) { return type == "char" ? 1 : type ~ /64/ ? 8 : type ~ /32/ ? 4 : 0 }
  $1 ~ /^(char|std::uint(32|64)_t)$/ {
    n = 1
    if ($0 ~ /\[kMostLevels \+ 1\]/) n = levels + 1
    else if ($2 ~ /\[[0-9]+\]/) { n = $2; sub(/^[^[]*\[/, "", n); sub(/\].*/, "", n) }
    bytes = size($1)
    printf "%d %s\n", offset, (n > 1 && bytes > 1) ? bytes " × " n : bytes * n
    offset += bytes * n
  }' > "$dir/layout"
# The document's rows of the header: offset and bytes, up to the blank line.
sed -n '/^## The byte layout/,/^Then,/p' "$doc" | sed -n 's/^| \([0-9]*\) | \([0-9× ]*\) | .*/\1 \2/p' > "$dir/doc"
if ! cmp -s "$dir/layout" "$dir/doc"; then
  echo "$doc: the header's fields are not struct Header's (offset and bytes: the code's, then the document's):"
  diff "$dir/layout" "$dir/doc"
  ok=1
fi
exit $ok
