#!/usr/bin/env python3
"""Prints the level table of docs/levels.md from a replay of the stored solutions.

Runs `korvane --headless --autoplay --replay` (the game proves each level with its stored
launches) and joins its lines with the level order and the level templates: for every level in
play order its kind, enemies and mechanisms, the launches the automatic player needed and the
game seconds of the replay. Run from the repository root:

    tools/level_table.py [--korvane build/test/bin/korvane] [--levels A-B] [--write docs/levels.md]

With --write the table between the "<!-- level table -->" markers of that file is replaced.
Exits non-zero when a level is not won.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys

ASSETS = "assets"
BOSSES = ("Gorlax", "Brundar", "NinjaBoss1", "Voltane", "TuskarRunner")
ENEMY_WORDS = {
    "BatonEnemy": "baton", "ShieldEnemy": "shield", "HarmlessEnemy": "harmless", "FireEnemy": "fire",
    "BombEnemy": "bomb", "FlyEnemy": "fly", "RescueGirl": "rescue girl", "Girl": "girl",
}
MECHANISMS = [  # (piece or component, word)
    ("Gate", "gate"), ("FloorButton", None), ("Laser", "laser"), ("Flame", "flame"), ("Spikes", "spikes"),
    ("DartLauncher", "darts"), ("Portal", "portal"), ("GlassPane", "glass"), ("RotatingBar", "rotor"),
    ("LinkedTwins", "chain"), ("BreakableBox", "box"), ("Coin", "coins"),
]
MARK_BEGIN, MARK_END = "<!-- level table -->", "<!-- /level table -->"


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def describe(name, info):
    """(kind, enemies, mechanisms) of one level template."""
    level = load_json(os.path.join(ASSETS, "korvane levels", name + ".json"))
    enemies = collections.Counter()
    mechs = collections.Counter()
    horizontal = False
    boss = None
    for o in level["objects"]:
        t = o.get("template", "")
        base = t.rsplit("/", 1)[-1]
        comps = [c.get("type") for c in o.get("components", [])]
        for c in o.get("components", []):
            if c.get("type") == "Level" and c.get("fields", {}).get("cameraFollowMode") == "Horizontal":
                horizontal = True
        if t.startswith("enemies/"):
            if base in BOSSES:
                boss = base
                enemies["boss " + base] += 1
            else:
                enemies[ENEMY_WORDS.get(base, base)] += 1
        for key, word in MECHANISMS:
            if word and (base == key or key in comps):
                mechs[word] += 1
    if info.get("isSpecialRescueLevel"):
        kind = "rescue"
    elif info.get("isCoinCollectLevel"):
        kind = "coin"
    elif boss:
        kind = "boss"
    elif horizontal:
        kind = "horizontal"
    elif mechs["chain"]:
        kind = "twins"
    elif enemies["bomb"] or enemies["fly"]:
        kind = "bomb/fly"
    elif mechs:
        kind = "mechanism"
    else:
        kind = "ordinary"

    def words(counter):
        return ", ".join((f"{n} {w}" if n > 1 else w) for w, n in counter.items())

    return kind, words(enemies) or "—", words(mechs) or "—"


def teachings(doc):
    """The "- Name: text" lines of the doc's "What each level teaches" section."""
    out = {}
    if not doc or not os.path.exists(doc):
        return out
    inside = False
    with open(doc, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == "## What each level teaches"
            elif inside and line.startswith("- ") and ":" in line:
                name, text = line[2:].split(":", 1)
                out[name.strip()] = text.strip()
    return out


def replay(korvane, levels):
    cmd = [korvane, "--headless", "--autoplay", "--replay"]
    if levels:
        cmd += ["--levels", levels]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software",
               ALSOFT_DRIVERS="null")
    run = subprocess.run(cmd, env=env, capture_output=True, text=True)
    results = {}
    line_re = re.compile(r"^(\S+): won in (\d+) launch(?:es)? \(([\d.]+) s game time\)(?:, \d+ of \d+ coins taken)?$")
    for line in run.stdout.splitlines():
        m = line_re.match(line.strip())
        if m:
            results[m.group(1)] = (int(m.group(2)), float(m.group(3)))
        elif line.strip():
            results[line.split(":", 1)[0]] = None
    return results, run.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--korvane", default="build/test/bin/korvane")
    ap.add_argument("--levels", default="", help="A-B or N: only these level numbers")
    ap.add_argument("--write", default="", help="replace the marked table in this file")
    args = ap.parse_args()

    order = load_json(os.path.join(ASSETS, "config", "LevelOrderConfig.json"))["fields"]["levelSequence"]
    results, status = replay(args.korvane, args.levels)
    teaches = teachings(args.write or "docs/levels.md")
    rows = [
        "| # | level | kind | enemies | mechanisms | launches | game s | teaches |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for i, info in enumerate(order, 1):
        name = info["prefabName"]
        if name not in results:
            continue
        kind, enemies, mechs = describe(name, info)
        if info.get("hasSkinReward"):
            kind += f" (skin {info.get('rewardSkinIndex', 0)})"
        r = results[name]
        launches, seconds = (str(r[0]), f"{r[1]:.1f}") if r else ("NOT WON", "—")
        rows.append(
            f"| {i} | {name} | {kind} | {enemies} | {mechs} | {launches} | {seconds} | {teaches.get(name, '')} |"
        )
    table = "\n".join(rows)
    if args.write:
        with open(args.write, encoding="utf-8") as f:
            text = f.read()
        a, b = text.find(MARK_BEGIN), text.find(MARK_END)
        if a < 0 or b < a:
            sys.exit(f"level_table: no {MARK_BEGIN} ... {MARK_END} in {args.write}")
        text = text[: a + len(MARK_BEGIN)] + "\n" + table + "\n" + text[b:]
        with open(args.write, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        print(table)
    return 0 if status == 0 and all(results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
