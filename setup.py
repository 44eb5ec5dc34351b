"""Builds the Python module with CMake, for `pip install .` (pyproject.toml).

The module is the CMake target solver_python; this file configures a build
of it for the python3 that runs pip, builds that target alone and puts the
shared object and its stub where setuptools packs them. The version is the
one CMakeLists.txt gives the project.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(solver VERSION ([0-9.]+)", text)
    if not found:
        sys.exit("setup.py: no project version in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """Builds each extension's CMake target and copies what it made."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DSOLVER_TESTS=OFF", "-DSOLVER_BENCH=OFF",
            "-DSOLVER_REQUIRE_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(4, os.cpu_count() or 1)))
        subprocess.run(["cmake", "--build", str(build), "--target", "solver_python", "-j", jobs], check=True)
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / target.name, target)
        # The stub beside it, for editors and type checkers.
        shutil.copyfile(ROOT / "src" / "python" / "solver.pyi", target.parent / "solver.pyi")


# setuptools' own files go to build-python/, apart from CMake's build/.
(ROOT / "build-python").mkdir(exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[Extension("solver", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
