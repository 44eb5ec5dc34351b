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
    assert moves.tolist() == [line[2] for line in lines]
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
    assert shape.solve_many(patterns)[1].tolist() == [line[2] for line in lines]


def test_a_list_in_parts_is_the_list_in_one_pass():
    # solver list writes parts of the ranks on every core; the module lists
    # them in one pass. Ten by fours: 181440 patterns, three parts and more.
    lines = cli("list", *shape_args(10, 4))
    shape = solver.Shape(10, 4, cache=False)
    listed = shape.list()
    assert listed.tolist() == [[int(v) for v in line[0].split()] for line in lines]
    distances, moves = shape.solve_many(listed)
    assert moves.tolist() == [line[2] for line in lines]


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
    assert np.array_equal(shape.solve_many(backwards)[1], shape.solve_many(patterns)[1])


def test_a_shape_past_the_tables_is_searched_through_the_same_calls():
    shape = solver.Shape(30, 6, cache=False)
    pattern = shape.apply("3a5c7")
    [[_, distance, moves]] = cli("solve", *shape_args(30, 6), *map(str, pattern))
    assert shape.solve(pattern) == (int(distance), moves)
    assert shape.solve_many([pattern])[1].tolist() == [moves]
    assert shape.reachable == 8841761993739701954543616000000  # 29!
    assert shape.random(4, seed=5).shape == (4, 30)


def test_a_fast_answer_is_the_command_lines_with_its_bound():
    shape = solver.Shape(30, 6, cache=False)
    pattern = shape.apply("3a5c7")
    [[_, length, moves, bound]] = cli("solve", "--fast", *shape_args(30, 6), *map(str, pattern))
    assert shape.solve(pattern, fast=True) == (int(length), moves, int(bound))
    # From a table: shortest, its bound its length.
    distance, moves = SMALL.solve([1, 4, 3, 2, 5, 6, 7, 8])
    assert SMALL.solve([1, 4, 3, 2, 5, 6, 7, 8], fast=True) == (distance, moves, distance)


@pytest.mark.parametrize(
    "make,error,words",
    [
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
EIGHT = [1, 2, 3, 4, 5, 6, 7, 8]


@pytest.mark.parametrize(
    "call,error,words",
    [
        # Patterns: the count, the values (quoted as given, however large),
        # the pattern's own faults, and the shape of what holds them.
        (lambda: SMALL.solve([1, 2, 3]), ValueError, "pattern: expected 8 numbers, got 3"),
        (lambda: SMALL.solve([]), ValueError, "pattern: expected 8 numbers, got 0"),
        (lambda: SMALL.solve([1, 2, 2, 4, 5, 6, 7, 8]), ValueError, r"2 is at both A\[1\] and A\[2\]"),
        (lambda: SMALL.solve([2, 1, 3, 4, 5, 6, 7, 8]), ValueError, "A.0. must be 1, not 2"),
        (lambda: SMALL.solve([1, 2, 3, 4, 5, 6, 7, 9]), ValueError, r"A\[7\]=9 is outside 1 to 8"),
        (lambda: SMALL.solve([1, 3, 2, 4, 5, 6, 7, 8]), ValueError, "not a pattern that moves can reach"),
        (lambda: SMALL.solve([1, 2, 3, 4, 5, 6, 7, 2**70]), ValueError, "got 1180591620717411303424$"),
        (lambda: SMALL.solve(np.array([*EIGHT[:7], 2**64 - 1], dtype=np.uint64)), ValueError, "got 18446744073709551615$"),
        (lambda: SMALL.solve([[1, 2], [3]]), ValueError, "pattern: expected one row"),
        (lambda: SMALL.solve(np.array([EIGHT])), ValueError, "pattern: expected one row of numbers, not 2 axes"),
        (lambda: SMALL.solve_to(EIGHT, [1, 2]), ValueError, "target: expected 8 numbers, got 2"),
        (lambda: SMALL.solve_many(np.zeros((3, 7), dtype=int)), ValueError, r"\(n, 8\)"),
        (lambda: SMALL.solve_many(np.array([EIGHT, [1, 1, 3, 4, 5, 6, 7, 8]])), ValueError, "row 1: not a pattern"),
        (lambda: SMALL.solve_many(np.array([EIGHT, EIGHT[:7] + [2**64 - 1]], dtype=np.uint64)), ValueError,
         "row 1: number out of range .*, got 18446744073709551615$"),
        (lambda: SMALL.solve_many([EIGHT, EIGHT[:7] + [2**70]]), ValueError, "row 1: .*got 1180591620717411303424$"),
        (lambda: SMALL.solve_many([EIGHT, [1, 3, 2, 4, 5, 6, 7, 8]]), ValueError, "row 1: not a pattern that moves"),
        (lambda: SMALL.apply("19"), ValueError, "moves"),
        # Parameters: their ranges, the value as given.
        (lambda: solver.Shape(33, 6), ValueError, "^pieces must be a number from 4 to 32, not 33$"),
        (lambda: solver.Shape(2**70), ValueError, "^pieces must be a number from 4 to 32, not 1180591620717411303424$"),
        (lambda: solver.Shape(12, 12), ValueError, "^window must be a number from 2 to 11 for 12 pieces, not 12$"),
        (lambda: solver.Shape(12, -2**70), ValueError, "for 12 pieces, not -1180591620717411303424$"),
        (lambda: SMALL.random(-1), ValueError, "^count must be a number from 0 to 2147483647, not -1$"),
        (lambda: SMALL.random(2**40), ValueError, "^count must be a number from 0 to 2147483647, not 1099511627776$"),
        (lambda: SMALL.random(1, seed=-1), ValueError, "^seed must be a number from 0 to 18446744073709551615, not -1$"),
        (lambda: SMALL.random(1, seed=2**64), ValueError, "^seed must be .*, not 18446744073709551616$"),
        (lambda: SMALL.random(1, level=99), ValueError, "^level must be a number from 0 to 9, not 99$"),
        (lambda: SMALL.list(-1), ValueError, "^level must be a number from 0 to 9, not -1$"),
        # Wrong types: a TypeError that names the parameter.
        (lambda: SMALL.solve([1.0, 2, 3, 4, 5, 6, 7, 8]), TypeError, "^pattern: expected an integer, not float$"),
        (lambda: SMALL.solve(np.array(EIGHT, dtype=float)), TypeError, "^pattern: expected integers, not float64$"),
        (lambda: SMALL.solve("12345678"), TypeError, "^pattern: expected a sequence of integers, not str$"),
        (lambda: SMALL.solve(None), TypeError, "^pattern: expected a sequence of integers, not NoneType$"),
        (lambda: SMALL.solve_many(np.ones((2, 8))), TypeError, "^patterns: expected integers, not float64$"),
        (lambda: SMALL.solve_many(5), TypeError, "^patterns: expected an array of integers, not int$"),
        (lambda: SMALL.apply(19), TypeError, "^moves: expected a string, not int$"),
        (lambda: solver.Shape(12.0), TypeError, "^pieces: expected an integer, not float$"),
        (lambda: solver.Shape(12, "6"), TypeError, "^window: expected an integer, not str$"),
        (lambda: solver.Shape(12, 6, tables=3), TypeError, "^tables: expected a file name, not int$"),
        (lambda: SMALL.random(1.5), TypeError, "^count: expected an integer, not float$"),
        (lambda: SMALL.random(1, seed="1"), TypeError, "^seed: expected an integer, not str$"),
        (lambda: SMALL.random(1, level=2.0), TypeError, "^level: expected an integer, not float$"),
    ],
)
def test_faults_in_the_command_lines_words(call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_one_dtype_for_patterns_in_and_out():
    assert solver.pattern_dtype == np.uint8
    drawn = SMALL.random(50, seed=2)
    listed = SMALL.list(3)
    applied = SMALL.apply("123")
    for patterns in (drawn, listed, applied):
        assert patterns.dtype == solver.pattern_dtype
    # Every integer dtype is taken, and answered alike; the answers are
    # arrays, the moves fixed-width strings as wide as the deepest level.
    distances, moves = SMALL.solve_many(drawn)
    assert distances.dtype == np.int32 and moves.dtype == np.dtype("<U9") and moves.shape == (50,)
    for dtype in (np.int8, np.uint16, np.int32, np.uint64, np.int64, object):
        again = SMALL.solve_many(drawn.astype(dtype))
        assert np.array_equal(again[0], distances) and np.array_equal(again[1], moves), dtype
    assert [SMALL.solve(row) for row in drawn[:5]] == list(zip(distances[:5].tolist(), moves[:5].tolist()))
    assert SMALL.levels().dtype == np.int64


def test_a_progress_callback_stops_a_build_by_raising_build_stopped(tmp_path):
    def stop(level, done, chunks):
        raise solver.BuildStopped

    shape = solver.Shape(10, 4, tables=str(tmp_path / "t"), progress=stop)
    with pytest.raises(solver.BuildStopped):
        shape.levels()
    assert list(tmp_path.iterdir()) == []
    # Any other fault of a callback does not stop it.
    assert solver.Shape(8, 3, cache=False, progress=lambda *_: 1 / 0).gods_number == 9


def test_version_is_the_projects():
    cmake = open(os.path.join(os.path.dirname(__file__), "../../CMakeLists.txt"), encoding="utf-8").read()
    assert f"project(solver VERSION {solver.__version__} " in cmake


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
        assert np.array_equal(distances, expected[0]) and np.array_equal(moves, expected[1])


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


def test_a_list_is_answered_without_loading_numpy():
    # Its import would take longer than the answer.
    program = (
        "import sys, solver\n"
        "assert solver.Shape(8, 3, cache=False).solve([1, 4, 3, 2, 5, 6, 7, 8]) == (1, '1')\n"
        "assert 'numpy' not in sys.modules\n"
        "assert solver.pattern_dtype.name == 'uint8'\n"
    )
    subprocess.run([sys.executable, "-c", program], check=True, env=os.environ)
