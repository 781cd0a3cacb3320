#!/usr/bin/env python3
"""Checks the floor plan of game/: a header includes only headers of its own floor or below, and
no file under game/ reaches the platform (SDL, process and OS headers, fork/pipe/mmap) itself.

The floor map is the ```floors block of docs/game.md: one line per floor, "N path path ...".
A path ending in "/" covers its folder and everything under it; the longest matching path wins,
so a file entry overrides its folder's floor.

Usage: check_includes.py [ROOT]              (ROOT holds game/ and docs/game.md)
       check_includes.py --game DIR --map FILE
Exit status 0 when the tree keeps the plan, 1 with one line per fault otherwise."""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# Headers through which code reaches the platform; game/ uses engine/ for all of them.
PLATFORM_HEADER = re.compile(
    r'^(SDL2?/.*|SDL.*\.h|unistd\.h|spawn\.h|fcntl\.h|poll\.h|dlfcn\.h|pthread\.h|signal\.h|'
    r'sys/.*|windows\.h)$')
# A call of the C library's own function (plain or "::"-qualified), not a member or a namespace's.
PLATFORM_CALL = re.compile(
    r'(?:^|[^\w.>:]|(?<!\w)::)(fork|vfork|pipe|pipe2|mmap|munmap|waitpid|execv[ep]?|execl[ep]?)\s*\(', re.M)


def read_floor_map(map_file):
    text = map_file.read_text(encoding="utf-8")
    block = re.search(r"^```floors\n(.*?)^```", text, re.S | re.M)
    if not block:
        sys.exit(f"{map_file}: no ```floors block")
    floors = {}
    for n, line in enumerate(block.group(1).splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        floor, *paths = line.split()
        for p in paths:
            if p in floors:
                sys.exit(f"{map_file}: floors block line {n}: {p} is mapped twice")
            floors[p] = int(floor)
    return floors


def floor_of(rel, floors):
    """Floor of a path relative to game/, or None when the map does not cover it."""
    best = None
    for path, floor in floors.items():
        covers = rel.startswith(path) if path.endswith("/") else rel == path
        if covers and (best is None or len(path) > len(best[0])):
            best = (path, floor)
    return None if best is None else best[1]


def strip_comments(code):
    code = re.sub(r"/\*.*?\*/", " ", code, flags=re.S)
    code = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', code)
    return re.sub(r"//[^\n]*", "", code)


def check(game_dir, floors):
    faults = []
    for src in sorted(game_dir.rglob("*")):
        if src.suffix not in (".h", ".cpp") or not src.is_file():
            continue
        rel = src.relative_to(game_dir).as_posix()
        code = src.read_text(encoding="utf-8")
        includes = INCLUDE.findall(code)
        for _, inc in includes:
            if PLATFORM_HEADER.match(inc):
                faults.append(f"game/{rel}: includes <{inc}>; reach the platform through engine/")
        for call in sorted(set(PLATFORM_CALL.findall(strip_comments(code)))):
            faults.append(f"game/{rel}: calls {call}(); reach the platform through engine/")
        if src.suffix != ".h":
            continue
        own = floor_of(rel, floors)
        if own is None:
            faults.append(f"game/{rel}: not on the floor map; add its folder or file to docs/game.md")
            continue
        for kind, inc in includes:
            if kind != '"' or not inc.startswith("game/"):
                continue
            target = floor_of(inc[len("game/"):], floors)
            if target is None:
                faults.append(f"game/{rel}: includes {inc}, which is not on the floor map")
            elif target > own:
                faults.append(f"game/{rel} (floor {own}) includes {inc} (floor {target}): headers "
                              "include only their own floor or below")
    return faults


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    ap.add_argument("--game", type=pathlib.Path)
    ap.add_argument("--map", type=pathlib.Path)
    args = ap.parse_args()
    game_dir = args.game or args.root / "game"
    map_file = args.map or args.root / "docs" / "game.md"
    faults = check(game_dir, read_floor_map(map_file))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} floor-plan fault(s); the floors are in {map_file}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
