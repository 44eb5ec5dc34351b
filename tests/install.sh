#!/bin/sh
# install.sh BUILD: `cmake --install` into a fresh prefix must put the solver
# at bin/solver (and the server's program beside it) and its man page at
# share/man/man1/solver.1.
build=$1
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "cmake --install failed"; exit 1; }
ok=0
"$prefix/bin/solver" --version | grep -q '^solver ' || { echo "bin/solver does not run"; ok=1; }
# The server's own program goes beside it, where `solver serve` looks.
if [ -x "$build/solver-serve" ]; then
  "$prefix/bin/solver" serve --listen 127.0.0.1:x 2>&1 | grep -q -e '--listen must be' ||
    { echo "bin/solver serve does not reach bin/solver-serve"; ok=1; }
fi
page=$prefix/share/man/man1/solver.1
grep -q '^\.TH SOLVER 1 .*solver [0-9]' "$page" || { echo "no man page at share/man/man1/solver.1"; ok=1; }
grep -q '@' "$page" && { echo "the man page was not configured:"; grep '@' "$page"; ok=1; }
# The cluster's program and page, where it is built.
if [ -x "$build/solver-cluster" ]; then
  [ -x "$prefix/bin/solver-cluster" ] || { echo "no bin/solver-cluster"; ok=1; }
  grep -q '^\.TH SOLVER-CLUSTER 1 ' "$prefix/share/man/man1/solver-cluster.1" ||
    { echo "no man page at share/man/man1/solver-cluster.1"; ok=1; }
fi
# The Python module and its stub, where it is built, into the python3 of
# the prefix, which imports it from there.
if [ -d "$build/python" ]; then
  module=$(find "$prefix/lib" -path '*/dist-packages/solver*.so' | head -1)
  [ -n "$module" ] && [ -f "$(dirname "$module")/solver.pyi" ] || { echo "no Python module under lib/python3.*/dist-packages"; ok=1; }
  [ -n "$module" ] && PYTHONPATH=$(dirname "$module") /usr/bin/python3 -c 'import solver; assert solver.Shape(8, 3, cache=False).gods_number == 9' ||
    { echo "the installed Python module does not import"; ok=1; }
fi
if command -v man > /dev/null; then
  man -l "$page" 2> /dev/null | grep -q 'EXIT STATUS' || { echo "man -l does not show the page"; ok=1; }
fi
exit $ok
