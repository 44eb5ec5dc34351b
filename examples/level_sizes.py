#!/usr/bin/python3
"""Plots how many patterns lie at each distance from solved, for several
shapes of the puzzle, to a PNG (level_sizes.png unless a path is given).

    PYTHONPATH=build/python /usr/bin/python3 examples/level_sizes.py [OUT.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import solver  # noqa: E402

SHAPES = [(12, 6), (12, 4), (11, 5), (10, 3), (9, 2), (12, 8)]


def main(out):
    figure, axes = plt.subplots(figsize=(8, 4.5), dpi=100)
    for pieces, window in SHAPES:
        shape = solver.Shape(pieces, window)
        sizes = shape.levels()
        axes.semilogy(range(len(sizes)), sizes, marker="o", markersize=3,
                      label=f"{pieces} by {window}s: God's number {shape.gods_number}")
    axes.set_xlabel("moves from solved")
    axes.set_ylabel("patterns")
    axes.set_title("Patterns at each distance")
    axes.grid(True, which="major", alpha=0.3)
    axes.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "level_sizes.png")
