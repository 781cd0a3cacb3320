#!/usr/bin/env python3
"""Writes the level scenery: one background picture per background set and the surface tiles
(walls and floors, ledges, blocks) that go with it.

Run from the repository root: python3 tools/make_scenery.py
Backgrounds are 270x480 (shown at twice that on the 540x960 screen), tiles 96x96 (one world unit,
shown at 1:1 at the default zoom). Everything is drawn here from the themes below with a fixed
seed, so the output is the same on every run. Backgrounds stay darker and greyer than the actors
and the UI so that those read first.
"""
import math
import os
import random
import struct
import zlib

OUT = "assets/scenery"
BG_W, BG_H = 270, 480
TILE = 96


def hexc(s):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp8(v):
    return max(0, min(255, int(round(v))))


class Image:
    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def put(self, x, y, c, a=1.0):
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            if a >= 1.0:
                p[0], p[1], p[2] = c[0], c[1], c[2]
            else:
                p[0] += (c[0] - p[0]) * a
                p[1] += (c[1] - p[1]) * a
                p[2] += (c[2] - p[2]) * a

    def rect(self, x0, y0, x1, y1, c, a=1.0):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.put(x, y, c, a)

    def disc(self, cx, cy, r, c, a=1.0, soft=1.5):
        for y in range(max(0, int(cy - r - soft)), min(self.h, int(cy + r + soft) + 1)):
            for x in range(max(0, int(cx - r - soft)), min(self.w, int(cx + r + soft) + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                k = max(0.0, min(1.0, (r + soft - d) / (2 * soft)))
                if k > 0:
                    self.put(x, y, c, a * k)

    def glow(self, cx, cy, r, c, a):
        for y in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            for x in range(max(0, int(cx - r)), min(self.w, int(cx + r) + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
                if d < 1:
                    self.put(x, y, c, a * (1 - d) ** 2)

    def skyline(self, tops, c, a=1.0):
        """Fills every column x from tops[x] down to the bottom."""
        for x in range(self.w):
            for y in range(max(0, int(tops[x])), self.h):
                self.put(x, y, c, a)

    def hanging(self, bottoms, c, a=1.0):
        """Fills every column x from the top down to bottoms[x]."""
        for x in range(self.w):
            for y in range(0, min(self.h, int(bottoms[x]))):
                self.put(x, y, c, a)

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw += bytes((clamp8(p[0]), clamp8(p[1]), clamp8(p[2])))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


# ---------------------------------------------------------------- shapes

def gradient(img, stops):
    for y in range(img.h):
        t = y / (img.h - 1)
        for i in range(len(stops) - 1):
            if stops[i][0] <= t <= stops[i + 1][0]:
                k = (t - stops[i][0]) / max(1e-6, stops[i + 1][0] - stops[i][0])
                c = mix(hexc(stops[i][1]), hexc(stops[i + 1][1]), k)
                break
        for x in range(img.w):
            p = img.px[y * img.w + x]
            p[0], p[1], p[2] = c


def stars(img, rng, count, colour, ymax, amax=0.6):
    for _ in range(count):
        x, y = rng.randrange(img.w), rng.randrange(int(ymax))
        img.put(x, y, colour, rng.uniform(0.15, amax))


def ridge(rng, w, base, amp, rough, octaves=5):
    """A mountain or dune profile: summed sine waves with random phases."""
    phases = [(rng.uniform(0, 6.283), rng.uniform(0.6, 1.4)) for _ in range(octaves)]
    out = []
    for x in range(w):
        v = 0.0
        for o, (ph, f) in enumerate(phases):
            v += math.sin(x * 0.012 * f * (2 ** o) + ph) * amp * (rough ** o)
        out.append(base - v)
    return out


def buildings(rng, w, base, hmin, hmax, wmin, wmax, gap=0):
    """Column tops of a row of blocks; returns (tops, list of (x0, x1, top))."""
    tops = [float(base)] * w
    blocks = []
    x = -rng.randrange(wmax)
    while x < w:
        bw = rng.randrange(wmin, wmax + 1)
        top = base - rng.uniform(hmin, hmax)
        blocks.append((x, x + bw, top))
        for i in range(max(0, x), min(w, x + bw)):
            tops[i] = min(tops[i], top)
        x += bw + gap
    return tops, blocks


def windows(img, rng, blocks, colour, chance, a):
    for x0, x1, top in blocks:
        for wy in range(int(top) + 5, img.h, 7):
            for wx in range(x0 + 3, x1 - 3, 6):
                if rng.random() < chance:
                    img.rect(wx, wy, wx + 3, wy + 3, colour, a * rng.uniform(0.5, 1.0))


def fangs(rng, w, base, count, lmin, lmax, down=True):
    """Stalactite (down) or stalagmite (up) profile around `base`."""
    prof = [float(base)] * w
    for _ in range(count):
        cx = rng.uniform(-10, w + 10)
        half = rng.uniform(5, 16)
        length = rng.uniform(lmin, lmax)
        for x in range(max(0, int(cx - half)), min(w, int(cx + half) + 1)):
            k = 1 - abs(x - cx) / half
            if k <= 0:
                continue
            if down:
                prof[x] = max(prof[x], base + length * k ** 1.6)
            else:
                prof[x] = min(prof[x], base - length * k ** 1.6)
    return prof


# ---------------------------------------------------------------- backgrounds

def bg_city(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#141631"), (0.45, "#2A2550"), (0.78, "#55395E"), (1, "#6B4760")])
    stars(img, rng, 90, hexc("#C8CCF0"), BG_H * 0.45)
    img.glow(62, 110, 50, hexc("#E8C8C0"), 0.14)
    img.disc(62, 110, 13, hexc("#E9DCCF"), 0.40)
    tops, blocks = buildings(rng, BG_W, 330, 40, 130, 14, 30)
    img.skyline(tops, hexc("#3F3358"))
    windows(img, rng, blocks, hexc("#B89A7A"), 0.10, 0.35)
    tops, blocks = buildings(rng, BG_W, 400, 30, 120, 22, 44, gap=2)
    img.skyline(tops, hexc("#2C2544"))
    windows(img, rng, blocks, hexc("#D8B070"), 0.14, 0.45)
    for x0, x1, top in blocks[::3]:  # water tanks and antennas on some roofs
        mx = (x0 + x1) // 2
        img.rect(mx - 5, top - 9, mx + 5, top, hexc("#2C2544"))
        img.rect(mx - 1, top - 20, mx + 1, top - 9, hexc("#2C2544"))
    tops, _ = buildings(rng, BG_W, 480, 20, 60, 40, 70)
    img.skyline(tops, hexc("#1E1A30"))
    return img


def bg_cave(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#101820"), (0.5, "#1A2A36"), (1, "#111E28")])
    img.glow(135, 250, 170, hexc("#46708A"), 0.35)
    far_top = fangs(rng, BG_W, 0, 26, 40, 150, down=True)
    img.hanging(far_top, hexc("#22364A"))
    far_bot = fangs(rng, BG_W, BG_H, 24, 40, 140, down=False)
    img.skyline(far_bot, hexc("#22364A"))
    for _ in range(18):  # faint crystals
        x, y = rng.randrange(20, BG_W - 20), rng.randrange(120, 380)
        img.glow(x, y, rng.uniform(6, 14), hexc("#8FB8E8"), 0.25)
        img.disc(x, y, 1.2, hexc("#B8D0F0"), 0.55, soft=0.8)
    near_top = fangs(rng, BG_W, 0, 14, 30, 110, down=True)
    img.hanging(near_top, hexc("#15222E"))
    near_bot = fangs(rng, BG_W, BG_H, 12, 50, 130, down=False)
    img.skyline(near_bot, hexc("#0E1822"))
    return img


def bg_foundry(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#1E1612"), (0.5, "#40281C"), (0.85, "#6A3F24"), (1, "#70452A")])
    img.glow(80, 300, 160, hexc("#C0702E"), 0.22)
    for _ in range(6):  # smoke
        x = rng.uniform(0, BG_W)
        for k in range(12):
            img.glow(x + k * 4 + rng.uniform(-3, 3), 200 - k * 14, 18 + k * 2, hexc("#5A4A44"), 0.10)
    tops, blocks = buildings(rng, BG_W, 360, 30, 90, 30, 60, gap=4)
    for x0, x1, top in blocks[::2]:  # chimneys
        cx = int(rng.uniform(x0 + 4, max(x0 + 5, x1 - 8)))
        h = rng.uniform(60, 110)
        for i in range(max(0, cx), min(BG_W, cx + 8)):
            tops[i] = min(tops[i], top - h)
    img.skyline(tops, hexc("#4A3024"))
    tops2, blocks2 = buildings(rng, BG_W, 430, 20, 70, 36, 70, gap=3)
    img.skyline(tops2, hexc("#33221A"))
    windows(img, rng, blocks2, hexc("#E08A3A"), 0.10, 0.40)
    for y in range(300, 330):  # a gantry
        for x in range(BG_W):
            if y in (300, 301, 328, 329) or (x + y) % 14 == 0 or (x - y) % 14 == 0:
                img.put(x, y, hexc("#2A1C16"), 0.9)
    tops3, _ = buildings(rng, BG_W, 480, 15, 45, 50, 90)
    img.skyline(tops3, hexc("#22170F"))
    return img


def pagoda(img, cx, base, size, c):
    y = base
    for tier in range(3):
        w = size * (1.0 - tier * 0.22)
        img.rect(cx - w * 0.35, y - size * 0.28, cx + w * 0.35, y, c)
        y -= size * 0.28
        for i in range(int(size * 0.12)):  # curved roof
            k = i / (size * 0.12)
            half = w * (0.65 - 0.3 * k)
            img.rect(cx - half, y - i - 1, cx + half, y - i, c)
        y -= size * 0.12
    img.rect(cx - 1, y - size * 0.2, cx + 1, y, c)


def bg_temple(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#16222A"), (0.5, "#2C4446"), (0.8, "#4A6258"), (1, "#51685C")])
    stars(img, rng, 40, hexc("#D8E8E0"), BG_H * 0.3, 0.4)
    img.disc(205, 180, 15, hexc("#E6E8D8"), 0.26)
    img.glow(205, 180, 44, hexc("#C8D8C8"), 0.12)
    far = ridge(rng, BG_W, 260, 40, 0.5)
    img.skyline(far, hexc("#3A5250"))
    mid = ridge(rng, BG_W, 340, 35, 0.55)
    img.skyline(mid, hexc("#2C403E"))
    pagoda(img, 180, int(mid[180]) + 4, 70, hexc("#2C403E"))
    for y in range(330, 380):  # mist
        a = 0.18 * (1 - abs(y - 355) / 25)
        for x in range(BG_W):
            img.put(x, y, hexc("#8AA69A"), a)
    near = ridge(rng, BG_W, 430, 25, 0.6)
    img.skyline(near, hexc("#1C2A28"))
    for _ in range(9):  # pines
        x = rng.randrange(BG_W)
        h = rng.uniform(30, 60)
        base = near[min(BG_W - 1, x)]
        for i in range(int(h)):
            half = (h - i) * 0.28
            img.rect(x - half, base - i - 1, x + half + 1, base - i, hexc("#1C2A28"))
    return img


def bg_glacier(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#0E1630"), (0.5, "#24375A"), (0.85, "#4A6284"), (1, "#5A7090")])
    stars(img, rng, 110, hexc("#E0ECFF"), BG_H * 0.5)
    for band in range(3):  # aurora
        off = rng.uniform(0, 6.28)
        for x in range(BG_W):
            yc = 110 + band * 22 + math.sin(x * 0.03 + off) * 18
            for dy in range(-14, 15):
                a = 0.13 * (1 - abs(dy) / 14)
                img.put(x, int(yc + dy), hexc("#6FD8B8") if band != 1 else hexc("#7FA8E8"), a)
    far = ridge(rng, BG_W, 300, 55, 0.45, octaves=4)
    img.skyline(far, hexc("#4A5E80"))
    for x in range(BG_W):  # snow caps
        for y in range(int(far[x]), int(far[x]) + 10):
            img.put(x, y, hexc("#AEC0D8"), 0.45 * (1 - (y - far[x]) / 10))
    mid = ridge(rng, BG_W, 380, 40, 0.5, octaves=4)
    img.skyline(mid, hexc("#34476A"))
    for x in range(BG_W):
        for y in range(int(mid[x]), int(mid[x]) + 6):
            img.put(x, y, hexc("#9AB0CC"), 0.35)
    near = ridge(rng, BG_W, 450, 18, 0.6)
    img.skyline(near, hexc("#22304C"))
    return img


def bg_volcano(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#1A0E10"), (0.5, "#3A1A1A"), (0.85, "#5E2A20"), (1, "#6A3022")])
    for _ in range(70):  # embers
        img.put(rng.randrange(BG_W), rng.randrange(40, 420), hexc("#E89050"), rng.uniform(0.2, 0.5))
    cone = [0.0] * BG_W
    for x in range(BG_W):
        d = abs(x - 150)
        cone[x] = 200 + max(0, d - 18) * 1.4 + math.sin(x * 0.2) * 2
    img.glow(150, 200, 90, hexc("#D0602A"), 0.30)
    img.skyline(cone, hexc("#3E2020"))
    for k in range(10):  # smoke column
        img.glow(150 + math.sin(k) * 10, 180 - k * 16, 16 + k * 2.5, hexc("#4A3634"), 0.18)
    tops, blocks = buildings(rng, BG_W, 400, 20, 90, 10, 26, gap=8)  # ruined columns
    for i in range(BG_W):
        tops[i] += (i * 7 % 5)
    img.skyline(tops, hexc("#2E1818"))
    for x in range(0, BG_W, 2):  # lava glow along the ground
        img.put(x, 402, hexc("#C8542A"), 0.3)
    near = ridge(rng, BG_W, 455, 16, 0.6)
    img.skyline(near, hexc("#1E0F10"))
    return img


def bg_harbour(rng):
    """Horizontal halls: a night harbour with cranes; the view shows the band between the
    ceiling and the floor (rows 80 to 400)."""
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#0E1426"), (0.45, "#1E2C48"), (0.72, "#3A4866"), (0.73, "#18243A"), (1, "#101A2C")])
    stars(img, rng, 60, hexc("#D0DCF0"), BG_H * 0.4, 0.5)
    img.disc(200, 182, 12, hexc("#DCE0E8"), 0.30)
    img.glow(200, 182, 40, hexc("#B8C4DC"), 0.10)
    tops, blocks = buildings(rng, BG_W, 350, 15, 80, 12, 30, gap=1)
    img.skyline(tops, hexc("#283650"))
    windows(img, rng, blocks, hexc("#D8C090"), 0.16, 0.40)
    c = hexc("#141C2E")
    for cx, arm in ((45, 1), (160, -1), (240, 1)):  # cranes
        img.rect(cx - 3, 130, cx + 3, 352, c)
        for y in range(136, 352, 10):  # lattice
            img.rect(cx - 3, y, cx + 3, y + 1, hexc("#24304A"))
        x0, x1 = (cx - 30, cx + 70) if arm > 0 else (cx - 70, cx + 30)
        img.rect(x0, 128, x1, 134, c)
        img.rect(cx - 1, 110, cx + 1, 128, c)
        hook = cx + 50 * arm
        img.rect(hook, 134, hook + 1, 210, c)
        img.rect(hook - 6, 210, hook + 7, 218, c)
        img.disc(cx, 108, 1.6, hexc("#D85050"), 0.8, soft=0.8)  # warning light
    for x0, x1, top in blocks:  # reflections of the lit windows
        for y in range(356, min(BG_H, 356 + int((350 - top) * 0.7)), 4):
            if rng.random() < 0.12:
                w = rng.randrange(3, 8)
                x = rng.randrange(x0, max(x0 + 1, x1))
                img.rect(x, y, x + w, y + 1, hexc("#8A8470"), 0.35)
    for y in range(362, BG_H, 9):  # swell
        for x in range((y * 5) % 29, BG_W, 29):
            img.rect(x, y, x + 9, y + 1, hexc("#2A3A58"), 0.35)
    return img


def bg_neon(rng):
    img = Image(BG_W, BG_H)
    gradient(img, [(0, "#120C22"), (0.5, "#241640"), (0.85, "#3A1E50"), (1, "#42225A")])
    img.glow(135, 330, 150, hexc("#C040A0"), 0.18)
    tops, blocks = buildings(rng, BG_W, 360, 60, 200, 16, 32, gap=3)
    img.skyline(tops, hexc("#2A1E46"))
    windows(img, rng, blocks, hexc("#60D8E8"), 0.10, 0.35)
    for x0, x1, top in blocks[::2]:  # signs
        y = int(top) + rng.randrange(10, 60)
        c = hexc("#E860B0") if rng.random() < 0.5 else hexc("#60D8E8")
        img.rect(x0 + 3, y, x1 - 3, y + 2, c, 0.55)
    tops2, blocks2 = buildings(rng, BG_W, 450, 30, 110, 26, 50, gap=2)
    img.skyline(tops2, hexc("#1C1432"))
    windows(img, rng, blocks2, hexc("#E8A0D0"), 0.08, 0.35)
    for y in range(0, BG_H, 3):  # faint rain
        for x in range((y * 7) % 11, BG_W, 11):
            if (x * 13 + y) % 5 == 0:
                img.put(x, y, hexc("#8070B0"), 0.12)
    return img


BACKGROUNDS = [
    ("City", bg_city),
    ("Cave", bg_cave),
    ("Foundry", bg_foundry),
    ("Temple", bg_temple),
    ("Glacier", bg_glacier),
    ("Volcano", bg_volcano),
    ("Harbour", bg_harbour),
    ("Neon", bg_neon),
]


# ---------------------------------------------------------------- surface tiles

def noise_tile(img, rng, amount):
    for p in img.px:
        n = rng.uniform(-amount, amount)
        p[0] += n
        p[1] += n
        p[2] += n


def t_bricks(base, mortar, rows=6, cols=3, rng=None, jitter=10):
    img = Image(TILE, TILE, hexc(mortar))
    bh = TILE // rows
    bw = TILE // cols
    for r in range(rows):
        off = (bw // 2) if r % 2 else 0
        for c in range(-1, cols + 1):
            x0 = c * bw + off
            shade = rng.uniform(-jitter, jitter)
            col = tuple(v + shade for v in hexc(base))
            for y in range(r * bh + 1, (r + 1) * bh - 1):
                for x in range(x0 + 1, x0 + bw - 1):
                    img.put(x % TILE, y, col)
            for x in range(x0 + 1, x0 + bw - 1):  # lit top edge of each brick
                img.put(x % TILE, r * bh + 1, tuple(v + 18 for v in col))
    noise_tile(img, rng, 4)
    return img


def t_stone(base, crack, rng):
    img = Image(TILE, TILE, hexc(base))
    pts = [(rng.uniform(0, TILE), rng.uniform(0, TILE)) for _ in range(7)]
    shades = [rng.uniform(-12, 12) for _ in pts]
    for y in range(TILE):
        for x in range(TILE):
            best, second, bi = 1e9, 1e9, 0
            for i, (px, py) in enumerate(pts):
                for ox in (-TILE, 0, TILE):
                    for oy in (-TILE, 0, TILE):
                        d = math.hypot(x - px - ox, y - py - oy)
                        if d < best:
                            best, second, bi = d, best, i
                        elif d < second:
                            second = d
            col = tuple(v + shades[bi] for v in hexc(base))
            if second - best < 2.2:
                col = hexc(crack)
            img.put(x, y, col)
    noise_tile(img, rng, 6)
    return img


def t_plates(base, seam, rivet, rng, split=2):
    img = Image(TILE, TILE, hexc(base))
    step = TILE // split
    for i in range(split):
        for j in range(split):
            shade = rng.uniform(-6, 6)
            img.rect(i * step + 1, j * step + 1, (i + 1) * step - 1, (j + 1) * step - 1,
                     tuple(v + shade for v in hexc(base)))
            for cx, cy in ((5, 5), (step - 6, 5), (5, step - 6), (step - 6, step - 6)):
                img.disc(i * step + cx, j * step + cy, 1.6, hexc(rivet), 0.9, soft=0.6)
    for k in range(TILE):
        for s in range(0, TILE, step):
            img.put(s, k, hexc(seam))
            img.put(k, s, hexc(seam))
    noise_tile(img, rng, 3)
    return img


def t_planks(base, seam, rng, boards=4, vertical=False):
    img = Image(TILE, TILE, hexc(base))
    bh = TILE // boards
    for b in range(boards):
        shade = rng.uniform(-10, 10)
        for y in range(b * bh, (b + 1) * bh):
            for x in range(TILE):
                grain = math.sin(x * 0.25 + b * 3 + math.sin(x * 0.05 + b) * 3) * 4
                col = tuple(v + shade + grain for v in hexc(base))
                if y == b * bh:
                    col = hexc(seam)
                px, py = (y, x) if vertical else (x, y)
                img.put(px, py, col)
        for nx in (10, TILE - 11):
            px, py = (b * bh + bh // 2, nx) if vertical else (nx, b * bh + bh // 2)
            img.disc(px, py, 1.3, hexc(seam), 0.9, soft=0.6)
    noise_tile(img, rng, 3)
    return img


def t_ice(base, line, rng):
    img = Image(TILE, TILE, hexc(base))
    for y in range(TILE):
        for x in range(TILE):
            v = math.sin((x + y) * 0.09) * 6 + math.sin(x * 0.21 - y * 0.05) * 3
            img.put(x, y, tuple(c + v for c in hexc(base)))
    for r in range(3):  # block joints
        y = r * TILE // 3
        img.rect(0, y, TILE, y + 1, hexc(line))
        off = (r % 2) * TILE // 2
        img.rect(off, y, off + 1, y + TILE // 3, hexc(line))
    for _ in range(5):  # frost streaks
        x, y = rng.uniform(0, TILE), rng.uniform(0, TILE)
        for i in range(14):
            img.put(int(x + i) % TILE, int(y + i * 0.5) % TILE, hexc("#E8F2FF"), 0.25)
    return img


def t_basalt(base, glow, rng):
    img = t_stone(base, "#1A0C0A", rng)
    for y in range(TILE):
        for x in range(TILE):
            p = img.get(x, y)
            if p[0] < 30 and rng.random() < 0.35:
                img.put(x, y, hexc(glow), 0.6)
    return img


def t_concrete(base, seam, rng):
    img = Image(TILE, TILE, hexc(base))
    noise_tile(img, rng, 7)
    img.rect(0, 0, TILE, 1, hexc(seam))
    img.rect(0, 0, 1, TILE, hexc(seam))
    for cx, cy in ((12, 12), (TILE - 12, 12), (12, TILE - 12), (TILE - 12, TILE - 12)):
        img.disc(cx, cy, 2.2, hexc(seam), 0.8, soft=0.7)
    return img


def t_neon_tiles(base, seam, accent, rng):
    img = Image(TILE, TILE, hexc(base))
    step = TILE // 4
    for i in range(4):
        for j in range(4):
            shade = rng.uniform(-8, 8)
            img.rect(i * step + 1, j * step + 1, (i + 1) * step - 1, (j + 1) * step - 1,
                     tuple(v + shade for v in hexc(base)))
    for k in range(TILE):
        for s in range(0, TILE, step):
            img.put(s, k, hexc(seam))
            img.put(k, s, hexc(seam))
    img.rect(0, TILE // 2, TILE, TILE // 2 + 1, hexc(accent), 0.5)
    return img


# set name -> (wall, ledge, block) tile makers
def surfaces(name, rng):
    if name == "City":
        return (t_bricks("#5A4458", "#2E2434", rng=rng), t_planks("#6A5068", "#2E2434", rng),
                t_plates("#56506E", "#2C283C", "#8A84A8", rng))
    if name == "Cave":
        return (t_stone("#3A4A56", "#182028", rng), t_stone("#44566A", "#1A2430", rng),
                t_stone("#4A5C66", "#1E2A32", rng))
    if name == "Foundry":
        return (t_plates("#5A4A42", "#2A201C", "#A08868", rng),
                t_plates("#6A5444", "#2E2218", "#B8946A", rng, split=4),
                t_plates("#625248", "#2C2220", "#A8907A", rng, split=1))
    if name == "Temple":
        return (t_bricks("#4E5C56", "#26302C", rows=4, cols=2, rng=rng),
                t_planks("#6A5A44", "#2E2618", rng), t_bricks("#5A6862", "#2A3430", rows=2, cols=1, rng=rng))
    if name == "Glacier":
        return (t_ice("#4A6282", "#7E98B8", rng), t_ice("#5A7698", "#90ACC8", rng),
                t_ice("#6280A0", "#98B4D0", rng))
    if name == "Volcano":
        return (t_basalt("#40302E", "#B4502A", rng), t_stone("#524038", "#24140F", rng),
                t_basalt("#4A3632", "#C0602C", rng))
    if name == "Harbour":
        return (t_concrete("#485468", "#2A3242", rng), t_planks("#5E5446", "#2A2418", rng),
                t_plates("#4A5870", "#26303E", "#8A98B0", rng))
    if name == "Neon":
        return (t_neon_tiles("#3A3052", "#1C1630", "#C060C0", rng),
                t_plates("#463A5E", "#1E1834", "#70D0E0", rng, split=4),
                t_neon_tiles("#443A60", "#201A36", "#60C8D8", rng))
    raise KeyError(name)


def main():
    for i, (name, make) in enumerate(BACKGROUNDS):
        rng = random.Random(1000 + i)
        make(rng).save(os.path.join(OUT, "backgrounds", name + ".png"))
        for kind, tile in zip(("Wall", "Ledge", "Block"), surfaces(name, random.Random(2000 + i))):
            tile.save(os.path.join(OUT, "surfaces", name + kind + ".png"))


if __name__ == "__main__":
    main()
