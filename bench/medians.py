#!/usr/bin/python3
"""medians.py JSON...: from hyperfine's JSON exports, each command's median
wall time and its ratio to the first command of its file, as a Markdown
table."""

import json
import sys


def main(paths):
    print("| command | median, s | runs | ratio to the first |")
    print("|---|---:|---:|---:|")
    for path in paths:
        with open(path, encoding="utf-8") as file:
            results = json.load(file)["results"]
        first = results[0]["median"]
        for result in results:
            print(f"| {result['command']} | {result['median']:.3f} | {len(result['times'])} | {result['median'] / first:.3f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
