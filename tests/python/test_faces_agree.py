"""Every face asks the one answerer: for a pattern of each shape, the command
line, the server (started for the shape and asked without naming it) and
the module give the same distance and moves, from the same cache, and the
same fast answer and its bound; and,
where the shapes are small enough to be drawn from quickly, the same seeded
draws."""

import json
import os
import shutil
import subprocess
import urllib.request

import numpy as np
import pytest

import solver

SOLVER = os.environ.get("SOLVER", os.path.join(os.path.dirname(__file__), "../../build/solver"))

# One pattern a shape, a few moves from solved: tables read or built in
# seconds (12/6, 13/6) and searches (14/6 past seconds to build, 20/6 and
# 30/6 past this machine).
CASES = [
    (12, 6, "5364215"),
    (13, 6, "73625147"),
    (14, 6, "13572468123"),
    (20, 6, "1a3e5c7"),
    (30, 6, "1o5k9g"),
]


@pytest.fixture(scope="module")
def cache(tmp_path_factory):
    """One cache for every face, as one user's would be."""
    home = str(tmp_path_factory.mktemp("cache"))
    saved = os.environ.get("XDG_CACHE_HOME")
    os.environ["XDG_CACHE_HOME"] = home
    yield home
    if saved is None:
        del os.environ["XDG_CACHE_HOME"]
    else:
        os.environ["XDG_CACHE_HOME"] = saved
    # A thirteen by sixes table is 480 MB: not left among the kept temporaries.
    shutil.rmtree(home, ignore_errors=True)


def cli(*args):
    out = subprocess.run([SOLVER, *args], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


class Server:
    def __init__(self, pieces, window):
        self.child = subprocess.Popen(
            [SOLVER, "serve", "--listen", "127.0.0.1:0", "--time-limit", "60", "--pieces", str(pieces),
             "--window", str(window)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.child.stdout.readline()
        assert line.startswith("listening on "), line
        self.url = line.split()[2]

    def get(self, path):
        with urllib.request.urlopen(self.url + path.lstrip("/"), timeout=120) as reply:
            return json.load(reply)

    def stop(self):
        self.child.terminate()
        assert self.child.wait(timeout=10) == 0


@pytest.mark.parametrize("pieces,window,moves", CASES)
def test_every_face_gives_the_same_answer(cache, pieces, window, moves):
    shape = ["--pieces", str(pieces), "--window", str(window)]
    [[text]] = cli("apply", *shape, moves)
    pattern = [int(v) for v in text.split()]
    [[_, distance, found]] = cli("solve", *shape, *text.split())
    [[_, length, short, bound]] = cli("solve", "--fast", *shape, *text.split())
    server = Server(pieces, window)
    try:
        reply = server.get("/api/solve?pattern=" + ",".join(map(str, pattern)))
        assert (reply["distance"], reply["moves"]) == (int(distance), found)
        reply = server.get("/api/solve?fast=1&pattern=" + ",".join(map(str, pattern)))
        assert (reply["distance"], reply["moves"], reply["bound"]) == (int(length), short, int(bound))
        if pieces <= 20:
            drawn = [[int(v) for v in line[0].split()]
                     for line in cli("random", *shape, "--seed", "9", "--count", "3", "--no-answers")]
            served = server.get("/api/random?seed=9&count=3&answers=0")["patterns"]
            assert [draw["pattern"] for draw in served] == drawn
    finally:
        server.stop()
    module = solver.Shape(pieces, window)
    assert module.solve(pattern) == (int(distance), found)
    assert module.solve(pattern, fast=True) == (int(length), short, int(bound))
    if pieces <= 20:
        assert np.array_equal(module.random(3, seed=9), np.array(drawn))
