#!/usr/bin/env python3
"""Fails on merge-conflict markers left in the tracked files of the tree.

    check_conflicts.py REPO      checks every file git tracks in REPO (every file outside .git
                                 and build/ when REPO is not a git checkout)
    check_conflicts.py --self-test

A marker is a line that starts with seven '<', '|' or '>' followed by a blank or the line's end,
or a line of exactly seven '=' inside a file that has one of the others (a markdown underline of
'=' alone is not a conflict).
"""

import os
import subprocess
import sys
import tempfile

SIDES = tuple(c * 7 for c in "<|>")
MIDDLE = "=" * 7


def markers(text):
    """Line numbers (1-based) of the conflict markers in text."""
    found, middles = [], []
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith(SIDES) and (len(line) == 7 or line[7] in " \t"):
            found.append(number)
        elif line == MIDDLE:
            middles.append(number)
    return sorted(found + middles) if found else []


def tracked_files(repo):
    try:
        out = subprocess.run(["git", "-C", repo, "ls-files", "-z"], check=True, capture_output=True).stdout
        return [os.path.join(repo, p) for p in out.decode("utf-8", "surrogateescape").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for root, dirs, names in os.walk(repo):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            files.extend(os.path.join(root, n) for n in names)
        return files


def check(repo):
    problems = []
    for path in tracked_files(repo):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            continue  # a tracked file removed from the work tree
        if b"\0" in data:
            continue  # binary
        for number in markers(data.decode("utf-8", "replace")):
            problems.append(f"{os.path.relpath(path, repo)}:{number}: merge-conflict marker")
    return problems


def self_test():
    conflict = "a\n" + SIDES[0] + " HEAD\nb\n" + MIDDLE + "\nc\n" + SIDES[2] + " main\nd\n"
    assert markers(conflict) == [2, 4, 6], markers(conflict)
    assert markers("Title\n" + MIDDLE + "\n") == [], "an underline alone is no conflict"
    assert markers(SIDES[0] * 2 + "\n") == [], "a longer run is no marker"
    with tempfile.TemporaryDirectory() as repo:
        with open(os.path.join(repo, "clean.md"), "w") as f:
            f.write("clean\n")
        assert check(repo) == [], check(repo)
        with open(os.path.join(repo, "README.md"), "w") as f:
            f.write(conflict)
        assert check(repo) == ["README.md:2: merge-conflict marker", "README.md:4: merge-conflict marker",
                               "README.md:6: merge-conflict marker"], check(repo)
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
