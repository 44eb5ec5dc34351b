"""The puzzle of numbered pieces in a row, where move m reverses the window of
W pieces from position m: shortest answers from the table of every pattern's
distance, or past it by search."""

from typing import Callable, Literal, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

Pattern = Union[Sequence[int], npt.NDArray[np.integer]]

__version__: str
# The dtype of every pattern the module gives (a byte a piece); patterns are
# taken in any integer dtype.
pattern_dtype: np.dtype[np.uint8]

class BuildStopped(Exception):
    """Raised by a progress callback, stops the build: the call that started
    it raises BuildStopped in turn, and no table file is left."""

class Shape:
    """A shape of the puzzle: N pieces in a row, moves reversing W of them."""

    def __init__(
        self,
        pieces: int = 12,
        window: int = 6,
        tables: Optional[str] = None,
        cache: bool = True,
        progress: Optional[Callable[[int, int, int], None]] = None,
    ) -> None:
        """pieces 4 to 32, window 2 to pieces - 1; tables names the table file
        (else the cache's); cache=False keeps tables in memory; progress(level,
        done, chunks) is called as a table or a search's databases are built."""
    @property
    def pieces(self) -> int: ...
    @property
    def window(self) -> int: ...
    @property
    def moves(self) -> int:
        """How many moves: pieces - window."""
    @property
    def reachable(self) -> int:
        """How many patterns the moves reach, exactly."""
    @property
    def gods_number(self) -> int:
        """The distance of the farthest pattern."""
    def levels(self) -> npt.NDArray[np.int64]:
        """The number of patterns at each distance."""
    @overload
    def solve(self, pattern: Pattern, fast: Literal[False] = False) -> Tuple[int, str]:
        """(distance, moves): a shortest move string, as `solver solve` gives it."""
    @overload
    def solve(self, pattern: Pattern, fast: Literal[True]) -> Tuple[int, str, int]:
        """(length, moves, bound): a short answer at once, as `solver solve --fast`
        gives it, and the fewest moves that any string can have, as proven."""
    def solve_many(self, patterns: npt.ArrayLike) -> Tuple[npt.NDArray[np.int32], npt.NDArray[np.str_]]:
        """Distances and move strings of an (n, pieces) integer array: an int32
        array, and a fixed-width string array (dtype <U, as wide as the deepest
        level, or the longest answer of a search)."""
    def solve_to(self, pattern: Pattern, target: Pattern) -> Tuple[int, str]:
        """(distance, moves) from pattern to target."""
    def all_shortest(self, pattern: Pattern) -> list[str]:
        """Every shortest move string, in ascending order (at most 1264)."""
    def count(self, pattern: Pattern) -> int:
        """How many shortest move strings the pattern has."""
    def apply(self, moves: str, pattern: Optional[Pattern] = None) -> npt.NDArray[np.uint8]:
        """The pattern the moves lead to from pattern, else from the solved one."""
    def random(self, count: int, level: Optional[int] = None, seed: Optional[int] = None) -> npt.NDArray[np.uint8]:
        """(count, pieces) patterns drawn uniformly, as `solver random --seed` draws them."""
    def list(self, level: Optional[int] = None) -> npt.NDArray[np.uint8]:
        """Every pattern, or those level moves from solved, in `solver list` order."""
