#!/usr/bin/env python3
"""Writes the rising dead zone's creature, a bony horned skull with a ribcage and two clawed arms
climbing the shaft, and its looping animations (idle, and gongji1..gongji3 from far to close).
Run from the repository root: python3 tools/make_dead_zone_creature.py

The skeleton's origin is the zone's lethal top: the skull's crown sits on it, the body fills the
shaft below. Units are metres; the shaft is 4.8 m wide between its walls.
"""
import json
import os

BONE = "#d9cfb2"
BONE_DARK = "#a5987a"
HIDE = "#2c1233"
HIDE_LIGHT = "#4a1f52"
SOCKET = "#17081a"
GLOW = "#ffd43b"
MAW = "#12040c"

bones = []
index = {}


def bone(name, parent=None, x=0.0, y=0.0, rotation=0.0, length=0.0, width=0.0, color=HIDE, tip=0.6):
    b = {"name": name}
    if parent:
        b["parent"] = parent
    b.update({"x": round(x, 3), "y": round(y, 3), "rotation": rotation, "length": length,
              "width": width, "color": color, "tip": tip})
    index[name] = len(bones)
    bones.append(b)


# The body below the crown, filling the shaft, with a spine and ribs showing through.
bone("root")
bone("mass", "root", 0, -12, 90, 11.2, 5.2, HIDE, 1)
bone("shoulders", "root", 0, -1.9, 90, 0.8, 5.0, HIDE, 0.7)
bone("spine", "root", 0, -7, 90, 5.0, 0.34, BONE_DARK, 0.8)
for i, y in enumerate((-2.6, -3.4, -4.2, -5.0)):
    span = 1.9 - 0.2 * i
    bone(f"ribL{i + 1}", "root", -0.1, y, 195, span, 0.24, BONE, 0.35)
    bone(f"ribR{i + 1}", "root", 0.1, y, -15, span, 0.24, BONE, 0.35)

# Arms climbing the walls: upper arm, forearm, hand and three claws each.
for side, sx in (("L", -1), ("R", 1)):
    up = 90 - sx * 12
    bone(f"upperArm{side}", "root", sx * 1.85, -2.2, up, 1.2, 0.6, HIDE_LIGHT, 0.8)
    bone(f"foreArm{side}", f"upperArm{side}", 1.2, 0, sx * 24, 1.0, 0.48, HIDE_LIGHT, 0.8)
    bone(f"hand{side}", f"foreArm{side}", 1.0, 0, 0, 0.3, 0.5, HIDE_LIGHT, 0.9)
    for k, a in enumerate((-32, 0, 32)):
        bone(f"claw{side}{k + 1}", f"hand{side}", 0.25, a / 200, a, 0.5, 0.16, BONE, 0)

# The skull on a neck: horns, crown, eye sockets with glowing eyes, a nose hole, the maw with
# its upper teeth, and the lower jaw with its own.
bone("head", "root", 0, -2.1)
for side, sx in (("L", -1), ("R", 1)):
    bone(f"horn{side}", "head", sx * 0.95, 1.75, 90 - sx * 38, 1.0, 0.42, BONE_DARK, 0)
bone("skull", "head", 0, 0, 90, 1.75, 3.0, BONE, 0.82)
bone("crown", "head", 0, 1.68, 90, 0.42, 2.4, BONE, 0.5)
for side, sx in (("L", -1), ("R", 1)):
    # From the skull's side toward its middle, narrowing: a slanted, angry socket.
    bone(f"socket{side}", "head", sx * 1.2, 1.2, 90 + sx * 90, 0.78, 0.62, SOCKET, 0.6)
    bone(f"eye{side}", "head", sx * 0.98, 1.2, 90 + sx * 90, 0.32, 0.3, GLOW, 0.7)
bone("nose", "head", 0, 0.95, -90, 0.32, 0.36, SOCKET, 0)
bone("maw", "head", -1.05, 0.18, 0, 2.1, 1.2, MAW, 0.95)
for k in range(6):
    bone(f"toothUp{k + 1}", "head", -0.85 + k * 0.34, 0.78, -90, 0.32, 0.24, BONE, 0)
bone("jaw", "head", -1.2, 0.1, 0, 2.4, 0.36, BONE, 1)
for k in range(5):
    bone(f"toothLow{k + 1}", "jaw", 0.38 + k * 0.41, 0.16, 90, 0.28, 0.22, BONE, 0)


def keys(period, values, kind="rotate"):
    """Evenly spaced keys over one pass; the last key repeats the first so the loop is seamless."""
    n = len(values)
    out = []
    for i, v in enumerate(values + [values[0]]):
        t = round(period * i / n, 4)
        if kind == "rotate":
            out.append({"time": t, "angle": v})
        else:
            out.append({"time": t, "x": v[0], "y": v[1]})
    return out


def animation(period, sway, reach, bite, lunge, snaps=1):
    """One pass: the head sways and rises, the jaw bites `snaps` times, the arms reach and claw."""
    a = {}
    a["head"] = {"rotate": keys(period, [0, sway, 0, -sway]),
                 "translate": keys(period, [(0, 0), (0, lunge), (0, 0), (0, lunge * 0.5)], "translate")}
    a["jaw"] = {"translate": keys(period, [(0, 0), (0, -bite)] * snaps, "translate")}
    for side, sx in (("L", -1), ("R", 1)):
        a[f"upperArm{side}"] = {"rotate": keys(period, [0, sx * reach, 0, -sx * reach * 0.3])}
        a[f"foreArm{side}"] = {"rotate": keys(period, [0, -sx * reach * 0.8, 0, sx * reach * 0.4])}
        for k, d in enumerate((-1, 0, 1)):
            a[f"claw{side}{k + 1}"] = {"rotate": keys(period, [0, d * reach * 0.6, 0, -d * reach * 0.3])}
    for side in ("L", "R"):
        a[f"eye{side}"] = {"scale": keys(period, [(1, 1), (1 + bite, 1)], "translate")}
    for anim in a.values():
        if "scale" in anim:
            anim["scale"] = [{"time": k["time"], "x": k["x"], "y": k["y"]} for k in anim["scale"]]
    return {"duration": period, "bones": a}


animations = {
    "idle": animation(2.4, 2, 4, 0.08, 0.05),
    "gongji1": animation(1.6, 3, 8, 0.16, 0.1),
    "gongji2": animation(1.0, 5, 16, 0.3, 0.22),
    "gongji3": animation(0.6, 7, 26, 0.42, 0.35, snaps=2),
}

path = os.path.join("assets", "vertical", "DeadZoneCreature.skeleton.json")
with open(path, "w") as f:
    json.dump({"bones": bones, "animations": animations}, f, indent=1)
    f.write("\n")
print("wrote", path)
