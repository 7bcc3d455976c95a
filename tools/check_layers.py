#!/usr/bin/env python3
"""Checks the include graph of the engine, the game and the front ends against their layering.

    check_layers.py REPO      checks REPO/src, REPO/tests and REPO/bench
    check_layers.py --self-test

Rules:
  * A folder of src/platform includes its own files and folders of lower tiers only; folders of
    one tier do not include each other.
  * src/platform includes no game folder (src/<anything but platform>).
  * A header under src/platform/<folder>/internal/ is included only by that folder, the top of the
    engine (src/platform/EngineTypes.*, render/) and the engine's tests (tests/platform/).
  * A game folder (src/<folder>) includes its own files and folders lower in GAME_ORDER only.
  * A folder of src/app includes its own tier and lower ones only (APP_TIERS); script and bot do
    not include each other; desktop and bot take input through the input stream and ads through
    the runtime (APP_FORBIDDEN).
  * Neither the engine nor a game folder includes src/app; the engine's tests (tests/platform/)
    include neither the game nor src/app, not even through a test helper.
  * EXCEPTIONS names the includes that run against these rules on purpose; one that no longer
    matches an include is reported as stale, so the list shrinks with the code.
A platform, game or app folder missing from its table is an error too, so every new folder gets its
place on purpose.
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

# The game folders, lowest first. The characters sit under the level: the level's flow, spawner
# and hud drive the characters, while a character reaches up only for the hit effects, drops and
# windows listed in EXCEPTIONS.
GAME_ORDER = ["state", "online", "character", "level", "menu", "ads"]

# The front ends in src/app; "": the files directly in src/app (main.cpp, CommandLine.*).
APP_TIERS = {
    "text": 0,
    "session": 1,
    "script": 2, "bot": 2,
    "desktop": 3, "web": 3,
    "": 4,
}

# Pairs of one app tier that stay apart.
APP_APART = {("script", "bot"), ("bot", "script")}

# Headers an app folder leaves alone, with the reason.
APP_FORBIDDEN = {
    "desktop": {
        "src/platform/base/Input.h": "input goes through the input stream",
        "src/platform/ads/LocalAdService.h": "the ad service comes with the runtime",
    },
    "bot": {
        "src/platform/base/Input.h": "input goes through the input stream",
        "src/platform/ads/LocalAdService.h": "the ad service comes with the runtime",
    },
}

# (including file, include as written): reason. Each runs against one of the rules above.
EXCEPTIONS = {
    # A character reaches up into the level it fights in.
    ("src/character/Character.cpp", "level/DropItem.h"): "a dying enemy drops its loot",
    ("src/character/Character.cpp", "level/GUIManager.h"): "the player's bars and death window",
    ("src/character/Character.cpp", "level/Item.h"): "the player picks up coins and experience",
    ("src/character/Character.cpp", "level/LevelManager.h"): "a won or lost fight ends the level",
    ("src/character/Character.cpp", "level/MeleeEffect.h"): "a hit shows its effect",
    ("src/character/Character.cpp", "level/PortalTransport.h"): "the player steps through portals",
    ("src/character/Character.cpp", "level/LevelNames.h"): "finds the fight's objects by name",
    ("src/character/CharacterControl.cpp", "level/MeleeEffect.h"): "a swing shows its hit effect",
    ("src/character/CharacterControl.cpp", "level/LevelNames.h"): "finds the player and its events by name",
    ("src/character/Colliders.cpp", "level/LevelNames.h"): "tells the pickups and portals by tag",
    # ... and into the shop and the adverts.
    ("src/character/Character.cpp", "menu/GUIManagerMenu.h"): "the shop's character shows its stats",
    ("src/character/Character.cpp", "ads/AdsNames.h"): "finds the ad manager by name",
    ("src/character/Character.cpp", "ads/UniAdNew.h"): "a death offers the rewarded advert",
    ("src/menu/GUIManagerMenu.cpp", "ads/UniAdNew.h"): "the menu's buttons start adverts",
}

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def platform_folder(rel):
    """The platform folder of a path relative to src/platform ("" for the top files)."""
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else ""


def describe(folder):
    return "src/platform/" + folder if folder else "src/platform (top)"


def app_folder(rel):
    """The app folder of a path relative to src/app ("" for the top files)."""
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else ""


def describe_app(folder):
    return "src/app/" + folder if folder else "src/app (top)"


def resolve(repo, including_file, target):
    """The repo-relative path an include names, or None for headers outside the repo."""
    here = os.path.dirname(including_file)
    for base in (here, os.path.join(repo, "src"), os.path.join(repo, "tests")):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, repo).replace(os.sep, "/")
    # A header that does not exist yet still names its folder.
    top = target.split("/")[0]
    if "/" in target and os.path.isdir(os.path.join(repo, "src", top)):
        return "src/" + target
    return None


def check_app_include(source, target):
    """The reason an include between src/app folders, or from one to a forbidden header, breaks a rule."""
    from_folder = app_folder(source[len("src/app/"):])
    if target.startswith("src/app/"):
        to_folder = app_folder(target[len("src/app/"):])
        for folder in (from_folder, to_folder):
            if folder not in APP_TIERS:
                return "%s has no tier; add it to APP_TIERS in tools/check_layers.py" % describe_app(folder)
        if from_folder == to_folder:
            return None
        ft, tt = APP_TIERS[from_folder], APP_TIERS[to_folder]
        if tt > ft:
            return "points up the app's tiers (%s includes %s)" % (describe_app(from_folder), describe_app(to_folder))
        if (from_folder, to_folder) in APP_APART:
            return "%s and %s include each other" % (describe_app(from_folder), describe_app(to_folder))
        return None
    if from_folder not in APP_TIERS:
        return "%s has no tier; add it to APP_TIERS in tools/check_layers.py" % describe_app(from_folder)
    reason = APP_FORBIDDEN.get(from_folder, {}).get(target)
    if reason:
        return "%s includes %s: %s" % (describe_app(from_folder), target, reason)
    return None


def check_game_include(source, target, game_folders):
    """The reason an include from a file of src/ or tests/platform/ into a game folder or src/app breaks a rule."""
    to_parts = target.split("/")
    to_top = to_parts[1] if to_parts[0] == "src" and len(to_parts) > 2 else None
    if to_top is None:
        return None
    if source.startswith("tests/platform/"):
        if to_top == "app" or to_top in game_folders:
            return "the engine's tests include the game (src/%s)" % to_top
        return None
    if not source.startswith("src/"):
        return None
    from_top = source.split("/")[1]
    if from_top == "app":
        return None
    if to_top == "app":
        return "src/%s includes the front ends in src/app" % from_top
    if from_top == "platform":
        return "the engine includes the game folder src/%s" % to_top if to_top in game_folders else None
    if to_top not in game_folders or from_top == to_top:
        return None
    for folder in (from_top, to_top):
        if folder not in GAME_ORDER:
            return "src/%s has no place; add it to GAME_ORDER in tools/check_layers.py" % folder
    if GAME_ORDER.index(to_top) > GAME_ORDER.index(from_top):
        return "points up the game's order (src/%s includes src/%s)" % (from_top, to_top)
    return None


def check_include(source, target, game_folders):
    """The reason an include from source to target (both repo-relative) breaks a rule, or None."""
    if source.startswith("src/app/"):
        reason = check_app_include(source, target)
        if reason:
            return reason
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
    return check_game_include(source, target, game_folders)


def includes_of(repo, rel):
    """The repo-relative files rel includes, those outside the repo left out."""
    path = os.path.join(repo, rel)
    out = []
    if not os.path.isfile(path):
        return out
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = INCLUDE.match(line)
            target = resolve(repo, path, m.group(1)) if m else None
            if target:
                out.append(target)
    return out


def game_reached(repo, rel, game_folders, seen):
    """The game folder (or app) a test helper reaches through its includes, or None."""
    if rel in seen:
        return None
    seen.add(rel)
    for target in includes_of(repo, rel):
        parts = target.split("/")
        if parts[0] == "src" and len(parts) > 2 and (parts[1] == "app" or parts[1] in game_folders):
            return "src/" + parts[1]
        if parts[0] == "tests":
            reached = game_reached(repo, target, game_folders, seen)
            if reached:
                return reached
    return None


def sources(repo):
    for top in ("src", "tests", "bench"):
        root = os.path.join(repo, top)
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(dirpath, name)


def check(repo, exceptions=None):
    """Every violation in repo, as 'file:line: include "x": reason' lines; and the files read.

    An include named in exceptions passes; an exception that matches no include is a problem too.
    """
    if exceptions is None:
        exceptions = EXCEPTIONS
    repo = os.path.abspath(repo)
    src = os.path.join(repo, "src")
    game_folders = {d for d in os.listdir(src) if d not in ("platform", "app") and os.path.isdir(os.path.join(src, d))}
    used = set()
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
                if not reason and source.startswith("tests/platform/") and target.startswith("tests/"):
                    reached = game_reached(repo, target, game_folders, set())
                    if reached:
                        reason = "the engine's tests include the game (%s) through %s" % (reached, target)
                if reason and (source, m.group(1)) in exceptions:
                    used.add((source, m.group(1)))
                elif reason:
                    problems.append('%s:%d: include "%s": %s' % (source, number, m.group(1), reason))
    for source, target in sorted(set(exceptions) - used):
        problems.append('%s: include "%s": stale exception; remove it from EXCEPTIONS' % (source, target))
    return problems, count


def self_test():
    """Plants each kind of violation in a small tree and checks that it is reported."""
    clean = {
        "src/platform/base/Log.h": "",
        "src/platform/base/Input.h": "",
        "src/platform/store/Store.h": '#include "platform/base/Log.h"\n',
        "src/platform/core/Runtime.h": '#include "platform/store/Store.h"\n#include <vector>\n',
        "src/platform/physics/internal/World.h": '#include "platform/core/Runtime.h"\n',
        "src/platform/physics/Collider.cpp": '#include "platform/physics/internal/World.h"\n',
        "src/platform/EngineTypes.cpp": '#include "platform/physics/internal/World.h"\n',
        "src/state/Keys.h": "",
        "src/character/Character.h": '#include "state/Keys.h"\n',
        "src/character/Character.cpp": '#include "level/Level.h"\n',  # excepted below
        "src/level/Level.h": '#include "platform/core/Runtime.h"\n#include "character/Character.h"\n',
        "src/app/text/Words.h": "",
        "src/app/session/Session.h": '#include "app/text/Words.h"\n#include "platform/base/Input.h"\n',
        "src/app/script/Runner.h": '#include "app/session/Session.h"\n',
        "src/app/bot/Bot.h": '#include "app/session/Session.h"\n#include "level/Level.h"\n',
        "src/app/desktop/Window.h": '#include "app/bot/Bot.h"\n',
        "src/app/web/Page.h": '#include "app/desktop/Window.h"\n',
        "src/app/main.cpp": '#include "app/web/Page.h"\n#include "app/script/Runner.h"\n',
        "tests/platform/WorldTest.cpp": '#include "platform/physics/internal/World.h"\n',
        "tests/support/Engine.h": '#include "platform/core/Runtime.h"\n',
        "tests/support/LevelWorld.h": '#include "support/Engine.h"\n#include "level/Level.h"\n',
        "tests/platform/EngineTest.cpp": '#include "support/Engine.h"\n',
        "tests/level/LevelTest.cpp": '#include "app/session/Session.h"\n#include "level/Level.h"\n',
    }
    exceptions = {("src/character/Character.cpp", "level/Level.h"): "planted"}
    planted = [
        ("src/platform/core/Up.cpp", '#include "platform/physics/Collider.h"\n', "points up"),
        ("src/platform/store/Sib.cpp", '#include "platform/net/Http.h"\n', "sibling"),
        ("src/platform/base/Game.cpp", '#include "level/Level.h"\n', "game folder"),
        ("src/level/Bad.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("tests/level/Bad.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("src/platform/ui/Peek.cpp", '#include "platform/physics/internal/World.h"\n', "internals"),
        ("src/platform/newthing/X.cpp", '#include "platform/base/Log.h"\n', "no tier"),
        ("src/platform/base/Rel.cpp", '#include "../store/Store.h"\n', "points up"),
        ("src/app/session/Up.cpp", '#include "app/script/Runner.h"\n', "points up the app"),
        ("src/app/text/Up.cpp", '#include "app/main.h"\n', "points up the app"),
        ("src/app/script/Bot.cpp", '#include "app/bot/Bot.h"\n', "include each other"),
        ("src/app/bot/Runner.cpp", '#include "app/script/Runner.h"\n', "include each other"),
        ("src/app/desktop/Keys.cpp", '#include "platform/base/Input.h"\n', "input stream"),
        ("src/app/bot/Ads.cpp", '#include "platform/ads/LocalAdService.h"\n', "ad service"),
        ("src/app/newfront/X.cpp", '#include "app/text/Words.h"\n', "no tier"),
        ("src/level/Front.cpp", '#include "app/session/Session.h"\n', "src/app"),
        ("src/platform/core/Front.cpp", '#include "app/session/Session.h"\n', "src/app"),
        ("src/state/Up.cpp", '#include "character/Character.h"\n', "game's order"),
        ("src/level/Rel.cpp", '#include "../app/session/Session.h"\n', "src/app"),
        ("src/newgame/X.cpp", '#include "level/Level.h"\n', "no place"),
        ("tests/platform/Game.cpp", '#include "level/Level.h"\n', "engine's tests"),
        ("tests/platform/Front.cpp", '#include "app/session/Session.h"\n', "engine's tests"),
        ("tests/platform/Helper.cpp", '#include "support/LevelWorld.h"\n', "through tests/support"),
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
        problems, _ = check(root, exceptions)
        if problems:
            failures.append("clean tree reported: %s" % problems)
        # Without its exception the excepted include is reported; an exception left behind is stale.
        problems, _ = check(root, {})
        if len(problems) != 1 or "game's order" not in problems[0]:
            failures.append("unexcepted include: expected one 'game's order' report, got %s" % problems)
        stale = {**exceptions, ("src/level/Gone.cpp", "character/Character.h"): "planted"}
        problems, _ = check(root, stale)
        if len(problems) != 1 or not problems[0].startswith("src/level/Gone.cpp:") or "stale" not in problems[0]:
            failures.append("stale exception: expected one 'stale' report, got %s" % problems)
    for rel, text, expected in planted:
        with tempfile.TemporaryDirectory() as root:
            build(root, clean)
            build(root, {rel: text})
            problems, _ = check(root, exceptions)
            if len(problems) != 1 or not problems[0].startswith(rel + ":1:") or expected not in problems[0]:
                failures.append("%s: expected one '%s' report, got %s" % (rel, expected, problems))
    for f in failures:
        print(f)
    print("self-test: %d planted cases and 2 exception cases, %d failed" % (len(planted), len(failures)))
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
