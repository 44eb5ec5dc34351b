"""The Python module against the command line: the same answers, draws and
words for faults, and a search that Ctrl-C stops."""

import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import solver

SOLVER = os.environ.get("SOLVER", os.path.join(os.path.dirname(__file__), "../../build/solver"))


def cli(*args):
    """The lines `solver ARGS...` writes, as tab-split fields."""
    out = subprocess.run([SOLVER, *args], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def shape_args(pieces, window):
    return ["--pieces", str(pieces), "--window", str(window), "--no-cache"]


@pytest.mark.parametrize("pieces,window", [(12, 6), (10, 3), (11, 4), (8, 2)])
def test_answers_and_draws_are_the_command_lines(pieces, window):
    lines = cli("random", "--seed", "3", "--count", "1500", *shape_args(pieces, window))
    patterns = np.array([[int(v) for v in line[0].split()] for line in lines])
    shape = solver.Shape(pieces, window, cache=False)
    assert np.array_equal(shape.random(1500, seed=3), patterns)
    distances, moves = shape.solve_many(patterns)
    assert distances.tolist() == [int(line[1]) for line in lines]
    assert moves == [line[2] for line in lines]
    assert shape.solve(patterns[0]) == (int(lines[0][1]), lines[0][2])
    assert shape.levels().sum() == shape.reachable
    levels = cli("levels", *shape_args(pieces, window))
    assert shape.gods_number == len(shape.levels()) - 1


def test_many_draws_in_blocks_are_the_ones_drawn_one_at_a_time():
    # solver random writes many draws in blocks on every core; the module
    # draws them one at a time.
    lines = cli("random", "--level", "12", "--count", "70000", "--seed", "4", "--no-cache")
    shape = solver.Shape(cache=False)
    patterns = shape.random(70000, level=12, seed=4)
    assert patterns.tolist() == [[int(v) for v in line[0].split()] for line in lines]
    assert shape.solve_many(patterns)[1] == [line[2] for line in lines]


def test_a_list_in_parts_is_the_list_in_one_pass():
    # solver list writes parts of the ranks on every core; the module lists
    # them in one pass. Ten by fours: 181440 patterns, three parts and more.
    lines = cli("list", *shape_args(10, 4))
    shape = solver.Shape(10, 4, cache=False)
    listed = shape.list()
    assert listed.tolist() == [[int(v) for v in line[0].split()] for line in lines]
    distances, moves = shape.solve_many(listed)
    assert moves == [line[2] for line in lines]


def test_the_classic_shape_in_full():
    shape = solver.Shape(cache=False)
    pattern = [1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6]
    assert shape.all_shortest(pattern) == [line[2] for line in cli("solve", "--all", "--no-cache", *map(str, pattern))]
    assert shape.count(pattern) == 2
    target = [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]
    assert shape.solve_to(pattern, target) == (3, "365")
    assert shape.apply("53", target).tolist() == list(range(1, 13))
    level = shape.list(2)
    assert level.shape == (30, 12) and level.dtype == np.uint8
    listed = cli("list", "--level", "2", "--no-cache")
    assert level.tolist() == [[int(v) for v in line[0].split()] for line in listed]
    # A non-contiguous array and another integer type give the same answers.
    patterns = shape.random(100, seed=9).astype(np.int16)
    backwards = np.ascontiguousarray(patterns[::-1])[::-1]
    assert shape.solve_many(backwards)[1] == shape.solve_many(patterns)[1]


def test_a_shape_past_the_tables_is_searched_through_the_same_calls():
    shape = solver.Shape(30, 6, cache=False)
    pattern = shape.apply("3a5c7")
    [[_, distance, moves]] = cli("solve", *shape_args(30, 6), *map(str, pattern))
    assert shape.solve(pattern) == (int(distance), moves)
    assert shape.solve_many([pattern])[1] == [moves]
    assert shape.reachable == 8841761993739701954543616000000  # 29!
    assert shape.random(4, seed=5).shape == (4, 30)


@pytest.mark.parametrize(
    "make,error,words",
    [
        (lambda: solver.Shape(33, 6), ValueError, "pieces must be a number from 4 to 32, not 33"),
        (lambda: solver.Shape(12, 12), ValueError, "window must be a number from 2 to 11 for 12 pieces, not 12"),
        (lambda: solver.Shape(12, 6, tables="x", cache=False), ValueError, "exclude each other"),
        (lambda: solver.Shape(21, 6).levels(), MemoryError, "too many patterns for a table"),
        (lambda: solver.Shape(21, 6).all_shortest(list(range(1, 22))), ValueError, "needs the shape's table"),
    ],
)
def test_shape_faults(make, error, words):
    with pytest.raises(error, match=words):
        make()


def test_a_table_file_that_cannot_be_written_is_a_warning_and_the_answers_come(tmp_path):
    (tmp_path / "file").write_text("")
    where = str(tmp_path / "file" / "t")
    with pytest.warns(RuntimeWarning, match=where):
        assert solver.Shape(8, 3, tables=where).gods_number == 9


SMALL = solver.Shape(8, 3, cache=False)


@pytest.mark.parametrize(
    "call,words",
    [
        (lambda: SMALL.solve([1, 2, 3]), "expected 8 numbers, got 3"),
        (lambda: SMALL.solve([1, 2, 2, 4, 5, 6, 7, 8]), "2 is at both A.1. and A.2."),
        (lambda: SMALL.solve([2, 1, 3, 4, 5, 6, 7, 8]), "1"),
        (lambda: SMALL.solve([1, 2, 3, 4, 5, 6, 7, 9]), "9"),
        (lambda: SMALL.solve([1, 3, 2, 4, 5, 6, 7, 8]), "not a pattern that moves can reach"),
        (lambda: SMALL.solve([1.0, 2, 3, 4, 5, 6, 7, 8]), "expected integers"),
        (lambda: SMALL.solve("12345678"), "expected integers"),
        (lambda: SMALL.solve([[1, 2], [3]]), "expected"),
        (lambda: SMALL.solve([1, 2, 3, 4, 5, 6, 7, 2**70]), "expected integers"),
        (lambda: SMALL.solve([[1, 2, 3, 4, 5, 6, 7, 8]]), "one row"),
        (lambda: SMALL.solve(None), "expected"),
        (lambda: SMALL.solve_many(np.zeros((3, 7), dtype=int)), r"\(n, 8\)"),
        (lambda: SMALL.solve_many(np.array([[1, 2, 3, 4, 5, 6, 7, 8], [1, 1, 3, 4, 5, 6, 7, 8]])), "row 1"),
        (lambda: SMALL.apply("19"), "moves"),
        (lambda: SMALL.random(-1), "count"),
        (lambda: SMALL.random(1, level=99), "level must be a number from 0 to"),
        (lambda: SMALL.list(-1), "level must be a number from 0 to"),
    ],
)
def test_pattern_faults_are_value_errors_in_the_command_lines_words(call, words):
    with pytest.raises(ValueError, match=words):
        call()


def test_threads_calling_at_once_get_the_same_answers():
    shape = solver.Shape(10, 4, cache=False)
    patterns = shape.random(3000, seed=11)
    expected = shape.solve_many(patterns)
    results = [None] * 8

    def work(i):
        results[i] = solver.Shape(10, 4, cache=False).solve_many(patterns) if i % 2 else shape.solve_many(patterns)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for distances, moves in results:
        assert distances.tolist() == expected[0].tolist() and moves == expected[1]


def interrupted_within_a_second(program):
    """Runs the program, which prints a line before its long call, sends it
    SIGINT during that call, and tells how long it took to end."""
    child = subprocess.Popen([sys.executable, "-c", program], stdout=subprocess.PIPE, text=True, env=os.environ)
    assert child.stdout.readline() == "working\n"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    sent = time.monotonic()
    out, _ = child.communicate(timeout=30)
    assert out == "interrupted\n"
    return time.monotonic() - sent


def test_ctrl_c_stops_a_long_build_within_a_second(tmp_path):
    table = tmp_path / "t"
    program = (
        "import solver\n"
        f"shape = solver.Shape(13, 6, tables={str(table)!r})\n"
        "print('working', flush=True)\n"
        "try:\n"
        "    shape.levels()\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted', flush=True)\n"
    )
    assert interrupted_within_a_second(program) < 1.0
    assert list(tmp_path.iterdir()) == []


def test_ctrl_c_stops_a_long_search_within_a_second():
    far = "1 25 9 26 12 2 30 15 3 5 17 14 16 13 23 27 20 4 22 8 19 24 6 11 21 18 10 29 7 28"
    program = (
        "import solver, sys\n"
        "shape = solver.Shape(30, 6, cache=False)\n"
        "shape.solve(list(range(1, 31)))\n"
        "print('working', flush=True)\n"
        "try:\n"
        f"    shape.solve([{far.replace(' ', ',')}])\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted', flush=True)\n"
    )
    assert interrupted_within_a_second(program) < 1.0
