#!/usr/bin/env python3
"""Fails when a tracked C++ file differs from what clang-format makes of it.

    check_format.py REPO         checks every .h and .cpp file git tracks in REPO (every such
                                 file outside .git and build/ when REPO is not a git checkout)
    check_format.py --self-test  plants a badly formatted file in a temporary folder and shows
                                 that the check fails on it and passes once it is formatted

The style is the repository's .clang-format; CLANG_FORMAT names the program (clang-format).
"""

import os
import shutil
import subprocess
import sys
import tempfile

EXTENSIONS = (".h", ".cpp")
BATCH = 100  # files per clang-format call, to keep command lines short


def clang_format():
    return os.environ.get("CLANG_FORMAT", "clang-format")


def sources(repo):
    try:
        out = subprocess.run(["git", "-C", repo, "ls-files", "-z"], check=True, capture_output=True).stdout
        paths = [p for p in out.decode("utf-8", "surrogateescape").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for root, dirs, names in os.walk(repo):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            paths.extend(os.path.relpath(os.path.join(root, n), repo) for n in names)
    # A tracked file removed from the work tree is not checked.
    return sorted(p for p in paths if p.endswith(EXTENSIONS) and os.path.isfile(os.path.join(repo, p)))


def check(repo):
    """The files clang-format would change, with its messages; empty when all are formatted."""
    files = sources(repo)
    problems = []
    for start in range(0, len(files), BATCH):
        run = subprocess.run([clang_format(), "--dry-run", "-Werror", *files[start:start + BATCH]], cwd=repo,
                             capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(run.stderr.strip() or f"{clang_format()} exited with {run.returncode}")
    return files, problems


def self_test(repo_style):
    good = "int Add(int a, int b) {\n    return a + b;\n}\n"
    bad = "int  Add( int a,int b ){return a+b;}\n"
    with tempfile.TemporaryDirectory() as repo:
        shutil.copy(repo_style, os.path.join(repo, ".clang-format"))
        os.makedirs(os.path.join(repo, "src"))
        with open(os.path.join(repo, "src", "Good.cpp"), "w") as f:
            f.write(good)
        files, problems = check(repo)
        assert files == ["src/Good.cpp"] and problems == [], (files, problems)
        planted = os.path.join(repo, "src", "Bad.h")
        with open(planted, "w") as f:
            f.write(bad)
        files, problems = check(repo)
        assert files == ["src/Bad.h", "src/Good.cpp"], files
        assert len(problems) == 1 and "src/Bad.h" in problems[0] and "Good" not in problems[0], problems
        subprocess.run([clang_format(), "-i", planted], cwd=repo, check=True)
        assert check(repo)[1] == [], "a formatted file passes"
    print("self-test passed")
    return 0


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if argv[1:] == ["--self-test"]:
        return self_test(os.path.join(here, ".clang-format"))
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    files, problems = check(argv[1])
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print("clang-format -i FILE puts a file right", file=sys.stderr)
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
