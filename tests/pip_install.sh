#!/bin/sh
# pip_install.sh SOURCE PYTHON: `pip install .` of a fresh copy of the tree
# into a virtual environment of PYTHON, offline and without build isolation,
# gives a module that imports, answers and says its version; `pip uninstall
# solver` takes it away again.
source=$1
python=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
# The tree's files as they are now, without any build of it.
mkdir "$dir/tree"
if git -C "$source" rev-parse --git-dir > /dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$dir/tree") ||
    { echo "cannot copy the tree"; exit 1; }
else
  (cd "$source" && tar --exclude='./build*' -cf - .) | (cd "$dir/tree" && tar -xf -) || { echo "cannot copy the tree"; exit 1; }
fi
"$python" -m venv --system-site-packages "$dir/V" || { echo "cannot make a virtual environment"; exit 1; }
export CMAKE_BUILD_PARALLEL_LEVEL=2 PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1
unset PYTHONPATH
"$dir/V/bin/pip" install -q --no-build-isolation --no-index "$dir/tree" > "$dir/log" 2>&1 ||
  { echo "pip install failed:"; tail -n 30 "$dir/log"; exit 1; }
ok=0
version=$(sed -n 's/^project(solver VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
cd "$dir" || exit 1
"$dir/V/bin/python" - "$dir/V" "$version" <<'PYTHON' || ok=1
import sys
import solver
where, version = sys.argv[1], sys.argv[2]
assert solver.__file__.startswith(where), f"imported from {solver.__file__}, not the environment"
assert solver.__version__ == version, f"version {solver.__version__}, not {version}"
assert solver.Shape(8, 3, cache=False).solve([1, 4, 3, 2, 5, 6, 7, 8]) == (1, "1")
PYTHON
[ -f "$(dirname "$("$dir/V/bin/python" -c 'import solver; print(solver.__file__)')")/solver.pyi" ] ||
  { echo "no stub beside the module"; ok=1; }
"$dir/V/bin/pip" uninstall -q -y solver || { echo "pip uninstall failed"; ok=1; }
"$dir/V/bin/python" -c 'import solver' 2> /dev/null && { echo "the module is still there after pip uninstall"; ok=1; }
ls "$dir"/V/lib/python3*/site-packages | grep -i '^solver' && { echo "pip uninstall left files"; ok=1; }
exit $ok
