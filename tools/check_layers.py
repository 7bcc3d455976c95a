#!/usr/bin/env python3
"""Checks the include graph of the engine against its layering.

    check_layers.py REPO      checks REPO/src, REPO/tests and REPO/bench
    check_layers.py --self-test

Rules:
  * A folder of src/platform includes its own files and folders of lower tiers only; folders of
    one tier do not include each other.
  * src/platform includes no game folder (src/<anything but platform>).
  * A header under src/platform/<folder>/internal/ is included only by that folder, the top of the
    engine (src/platform/EngineTypes.*, render/) and the engine's tests (tests/platform/).
A platform folder missing from TIERS is an error too, so every new folder gets its place on purpose.
"""

import os
import re
import sys
import tempfile

TIERS = {
    "base": 0,
    "store": 1, "net": 1, "audio": 1, "resources": 1, "sprites": 1, "synth": 1, "images": 1,
    "urls": 1, "ads": 1,
    "core": 2,
    "content": 3, "physics": 3, "animation": 3, "ui": 3, "promo": 3,
    "": 4, "render": 4,  # "": the files directly in src/platform (EngineTypes.*)
}

# (from folder, to folder) pairs of one tier that may include each other; none needed so far.
SAME_TIER_EXCEPTIONS = set()

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def platform_folder(rel):
    """The platform folder of a path relative to src/platform ("" for the top files)."""
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else ""


def describe(folder):
    return "src/platform/" + folder if folder else "src/platform (top)"


def resolve(repo, including_file, target):
    """The repo-relative path an include names, or None for headers outside the repo."""
    here = os.path.dirname(including_file)
    for base in (here, os.path.join(repo, "src"), os.path.join(repo, "tests")):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, repo).replace(os.sep, "/")
    # A platform header that does not exist yet still names its folder.
    if target.startswith("platform/"):
        return "src/" + target
    return None


def check_include(source, target, game_folders):
    """The reason an include from source to target (both repo-relative) breaks a rule, or None."""
    if target.startswith("src/platform/"):
        to_rel = target[len("src/platform/"):]
        to_folder = platform_folder(to_rel)
        parts = to_rel.split("/")
        internal = len(parts) > 2 and parts[1] == "internal"
        if source.startswith("src/platform/"):
            from_folder = platform_folder(source[len("src/platform/"):])
            for folder in (from_folder, to_folder):
                if folder not in TIERS:
                    return "%s has no tier; add it to TIERS in tools/check_layers.py" % describe(folder)
            if internal and from_folder not in (to_folder, "", "render"):
                return "engine internals of %s" % describe(to_folder)
            if from_folder == to_folder:
                return None
            ft, tt = TIERS[from_folder], TIERS[to_folder]
            if tt > ft:
                return "points up the layering (tier %d includes tier %d)" % (ft, tt)
            if tt == ft and (from_folder, to_folder) not in SAME_TIER_EXCEPTIONS:
                return "sibling folders of tier %d include each other" % ft
            return None
        if internal and not source.startswith("tests/platform/"):
            return "engine internals of %s outside the engine" % describe(to_folder)
        return None
    if source.startswith("src/platform/"):
        parts = target.split("/")
        if parts[0] == "src" and len(parts) > 2 and parts[1] in game_folders:
            return "the engine includes the game folder src/%s" % parts[1]
    return None


def sources(repo):
    for top in ("src", "tests", "bench"):
        root = os.path.join(repo, top)
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(dirpath, name)


def check(repo):
    """Every violation in repo, as 'file:line: include "x": reason' lines; and the files read."""
    repo = os.path.abspath(repo)
    src = os.path.join(repo, "src")
    game_folders = {d for d in os.listdir(src) if d != "platform" and os.path.isdir(os.path.join(src, d))}
    problems = []
    count = 0
    for path in sources(repo):
        count += 1
        source = os.path.relpath(path, repo).replace(os.sep, "/")
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(repo, path, m.group(1))
                if target is None:
                    continue
                reason = check_include(source, target, game_folders)
                if reason:
                    problems.append('%s:%d: include "%s": %s' % (source, number, m.group(1), reason))
    return problems, count


def self_test():
    """Plants each kind of violation in a small tree and checks that it is reported."""
    clean = {
        "src/platform/base/Log.h": "",
        "src/platform/store/Store.h": '#include "platform/base/Log.h"\n',
        "src/platform/core/Runtime.h": '#include "platform/store/Store.h"\n#include <vector>\n',
        "src/platform/physics/internal/World.h": '#include "platform/core/Runtime.h"\n',
        "src/platform/physics/Collider.cpp": '#include "platform/physics/internal/World.h"\n',
        "src/platform/EngineTypes.cpp": '#include "platform/physics/internal/World.h"\n',
        "src/level/Level.h": '#include "platform/core/Runtime.h"\n',
        "tests/platform/WorldTest.cpp": '#include "platform/physics/internal/World.h"\n',
    }
    planted = [
        ("src/platform/core/Up.cpp", '#include "platform/physics/Collider.h"\n', "points up"),
        ("src/platform/store/Sib.cpp", '#include "platform/net/Http.h"\n', "sibling"),
        ("src/platform/base/Game.cpp", '#include "level/Level.h"\n', "game folder"),
        ("src/level/Bad.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("tests/level/Bad.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("src/platform/ui/Peek.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("src/platform/newthing/X.cpp", '#include "platform/base/Log.h"\n', "no tier"),
        ("src/platform/base/Rel.cpp", '#include "../store/Store.h"\n', "points up"),
    ]

    def build(root, files):
        for rel, text in files.items():
            full = os.path.join(root, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    failures = []
    with tempfile.TemporaryDirectory() as root:
        build(root, clean)
        problems, _ = check(root)
        if problems:
            failures.append("clean tree reported: %s" % problems)
    for rel, text, expected in planted:
        with tempfile.TemporaryDirectory() as root:
            build(root, clean)
            build(root, {rel: text})
            problems, _ = check(root)
            if len(problems) != 1 or not problems[0].startswith(rel + ":1:") or expected not in problems[0]:
                failures.append("%s: expected one '%s' report, got %s" % (rel, expected, problems))
    for f in failures:
        print(f)
    print("self-test: %d planted cases, %d failed" % (len(planted), len(failures)))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems, count = check(argv[1])
    for p in problems:
        print(p)
    print("%d files checked, %d layering violations" % (count, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
