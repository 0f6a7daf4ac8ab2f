#!/usr/bin/env python3
"""The longest functions under the given folders (default src/), measured with
Universal Ctags: a function runs from the line that opens its definition to the
line of its closing brace. Lambdas count inside the function that holds them.

    tools/function_lengths.py [--top N] [--max LINES] [FOLDER...]

With --max it exits with status 1 when a function is longer than LINES.
"""
import argparse
import json
import subprocess
import sys


def lengths(folders):
    tags = subprocess.run(
        ["ctags", "-R", "--languages=C++", "--c++-kinds=f", "--fields=+ne",
         "--output-format=json", "-o", "-", *folders],
        check=True, capture_output=True, text=True).stdout
    for row in tags.splitlines():
        tag = json.loads(row)
        if tag.get("_type") != "tag" or "end" not in tag or tag["name"].startswith("__anon"):
            continue
        yield tag["end"] - tag["line"] + 1, tag["path"], tag["line"], tag["name"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--max", type=int)
    parser.add_argument("folders", nargs="*", default=["src"])
    args = parser.parse_args()
    found = sorted(lengths(args.folders), reverse=True)
    for size, path, line, name in found[:args.top]:
        print(f"{size:5d}  {path}:{line}  {name}")
    if args.max is not None and found and found[0][0] > args.max:
        print(f"longest function is {found[0][0]} lines, over {args.max}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
