#!/usr/bin/env python3
"""Writes the skin catalogue's pictures: body and head textures, grid icons, corner icons.

Run from the repository root: python3 tools/make_skin_assets.py
Every picture is drawn here from the palette below, so the catalogue can be changed in one place.
"""
import json
import math
import os
import struct
import zlib

OUT = "assets/skins"

# name, body colour, accent colour, head kind (None: default helmet, "emoji", "custom"),
# category, acquisition
SKINS = [
    ("classic", "#1FC7B0", "#F28C28", None, "Normal", "CoinPurchase"),
    ("ember", "#E8453C", "#FFD23F", None, "Normal", "CoinPurchase"),
    ("frost", "#6EC6FF", "#F4F7FF", None, "Normal", "CoinPurchase"),
    ("jungle", "#3FA34D", "#A5E06B", None, "Normal", "CoinPurchase"),
    ("violet", "#8E5CF2", "#F2C6FF", None, "Normal", "CoinPurchase"),
    ("sunset", "#FF8A3D", "#FF3D7F", None, "Normal", "CoinPurchase"),
    ("steel", "#8A94A6", "#2E3440", None, "Normal", "CoinPurchase"),
    ("gold", "#F5C518", "#7A4E00", None, "Normal", "CoinPurchase"),
    ("midnight", "#283593", "#00E5FF", None, "Normal", "CoinPurchase"),
    ("cherry", "#D81B60", "#FFFFFF", None, "Normal", "CoinPurchase"),
    ("mint", "#7EE8C8", "#2B6F5E", None, "Normal", "AdReward"),
    ("lava", "#3A1C1C", "#FF5722", None, "Normal", "AdReward"),
    ("sakura", "#FFB7C5", "#C2185B", None, "Normal", "AdReward"),
    ("shadow", "#212121", "#9E9E9E", None, "Normal", "AdReward"),
    ("ocean", "#0277BD", "#80DEEA", None, "Normal", "CoinPurchase"),
    ("tiger", "#FF9800", "#212121", None, "Normal", "CoinPurchase"),
    ("aqua", "#00BCD4", "#E0F7FA", None, "Normal", "AdReward"),
    ("smiley", "#1FC7B0", "#F28C28", "emoji", "Emoji", "CoinPurchase"),
    ("wink", "#F28C28", "#1FC7B0", "emoji", "Emoji", "AdReward"),
    ("cool", "#3949AB", "#FFD23F", "emoji", "Emoji", "CoinPurchase"),
    ("robot", "#8A94A6", "#00E5FF", "custom", "Emoji", "CoinPurchase"),
    ("love", "#E91E63", "#FFD23F", "emoji", "Emoji", "AdReward"),
]

EMOJI_FACES = {"smiley": "smile", "wink": "wink", "cool": "shades", "love": "hearts", "robot": "robot"}


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, c, a):
        if not (0 <= x < self.w and 0 <= y < self.h) or a <= 0:
            return
        p = self.px[y * self.w + x]
        ca = a * (c[3] / 255.0 if len(c) > 3 else 1.0)
        out_a = ca + p[3] / 255.0 * (1 - ca)
        for i in range(3):
            src = c[i]
            dst = p[i]
            p[i] = int(round((src * ca + dst * (p[3] / 255.0) * (1 - ca)) / out_a)) if out_a > 0 else 0
        p[3] = int(round(out_a * 255))

    def shape(self, inside, c, ss=3):
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(ss):
                    for sx in range(ss):
                        if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                            hits += 1
                if hits:
                    self.blend(x, y, c, hits / (ss * ss))

    def circle(self, cx, cy, r, c):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

    def rounded(self, x0, y0, x1, y1, r, c):
        def inside(x, y):
            if x < x0 or x > x1 or y < y0 or y > y1:
                return False
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return dx * dx + dy * dy <= r * r
        self.shape(inside, c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                self.blend(x, y, c, 1.0)

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def body_texture(body, accent):
    # Primitive meshes map v from top (0) to bottom (1), and a capsule's straight middle samples
    # v = 0.5 only: the main colour sits there, the accent band on the lower caps.
    c = Canvas(32, 32, rgb(body) + (255,))
    dark = tuple(int(v * 0.72) for v in rgb(body)) + (255,)
    c.rect(0, 0, 32, 4, dark)
    c.rect(0, 21, 32, 28, rgb(accent) + (255,))
    c.rect(0, 20, 32, 21, dark)
    c.rect(0, 28, 32, 29, dark)
    return c


def face(c, kind, size, skin_rgb):
    s = size / 64.0
    ink = (40, 30, 30, 255)
    if kind in ("smile", "wink", "hearts"):
        if kind == "hearts":
            for ex in (22, 42):
                c.circle(ex * s - 3 * s, 24 * s, 4 * s, (230, 30, 80, 255))
                c.circle(ex * s + 3 * s, 24 * s, 4 * s, (230, 30, 80, 255))
                c.shape(lambda x, y, ex=ex: y >= 24 * s and abs(x - ex * s) <= (33 * s - y) * 0.9 and y <= 33 * s,
                        (230, 30, 80, 255))
        else:
            c.circle(22 * s, 25 * s, 4.5 * s, ink)
            if kind == "wink":
                c.rect(36 * s, 24 * s, 48 * s, 27 * s, ink)
            else:
                c.circle(42 * s, 25 * s, 4.5 * s, ink)
        c.shape(lambda x, y: (x - 32 * s) ** 2 + (y - 36 * s) ** 2 <= (16 * s) ** 2 and
                (x - 32 * s) ** 2 + (y - 32 * s) ** 2 >= (15 * s) ** 2 and y > 40 * s, ink)
    elif kind == "shades":
        c.rounded(12 * s, 20 * s, 30 * s, 31 * s, 4 * s, ink)
        c.rounded(34 * s, 20 * s, 52 * s, 31 * s, 4 * s, ink)
        c.rect(28 * s, 22 * s, 36 * s, 25 * s, ink)
        c.rect(24 * s, 44 * s, 42 * s, 47 * s, ink)
    elif kind == "robot":
        c.rounded(14 * s, 20 * s, 50 * s, 34 * s, 5 * s, (20, 24, 32, 255))
        c.circle(24 * s, 27 * s, 4 * s, (0, 229, 255, 255))
        c.circle(40 * s, 27 * s, 4 * s, (0, 229, 255, 255))
        for i in range(5):
            c.rect((20 + 5 * i) * s, 42 * s, (23 + 5 * i) * s, 48 * s, (20, 24, 32, 255))


def head_texture(name, body, accent):
    kind = EMOJI_FACES[name]
    base = (255, 210, 63) if kind != "robot" else rgb(body)
    c = Canvas(64, 64, base + (255,))
    face(c, kind, 64, base)
    if kind != "robot":
        # A sphere wraps u once around: the face is squeezed into half the width, centred on
        # u = 0.25, which faces the figure's front.
        squeezed = []
        for y in range(64):
            row = c.px[y * 64:(y + 1) * 64]
            squeezed += [row[2 * x] for x in range(32)] + [list(base) + [255] for _ in range(32)]
        c.px = squeezed
    return c


def icon(name, body, accent, head):
    # The figure as the grid shows it: body capsule with its accent band, head above.
    c = Canvas(128, 128)
    b = rgb(body) + (255,)
    a = rgb(accent) + (255,)
    c.rounded(40, 62, 88, 116, 20, b)
    c.rect(40, 82, 88, 94, a)
    c.rounded(28, 66, 42, 104, 7, a)
    c.rounded(86, 66, 100, 104, 7, a)
    if head is None:
        c.circle(64, 40, 24, b)
        c.rounded(50, 34, 78, 44, 5, (244, 247, 255, 255))
    else:
        kind = EMOJI_FACES[name]
        hb = (255, 210, 63, 255) if kind != "robot" else b
        if head == "custom":
            c.rounded(40, 14, 88, 62, 6, hb)
            sub = Canvas(48, 48, (0, 0, 0, 0))
            face(sub, kind, 48, hb)
            for y in range(48):
                for x in range(48):
                    p = sub.px[y * 48 + x]
                    if p[3]:
                        c.blend(40 + x, 14 + y, p, 1.0)
        else:
            c.circle(64, 38, 26, hb)
            sub = Canvas(52, 52, (0, 0, 0, 0))
            face(sub, kind, 52, hb)
            for y in range(52):
                for x in range(52):
                    p = sub.px[y * 52 + x]
                    if p[3] and (x - 26) ** 2 + (y - 26) ** 2 <= 26 * 26:
                        c.blend(38 + x, 12 + y, p, 1.0)
    return c


def corner_icons():
    coin = Canvas(64, 64)
    coin.circle(32, 32, 28, (255, 196, 40, 255))
    coin.circle(32, 32, 20, (255, 224, 110, 255))
    coin.rect(29, 18, 35, 46, (214, 150, 20, 255))
    coin.save(f"{OUT}/ui/coin.png")
    ad = Canvas(64, 64)
    ad.rounded(4, 12, 60, 52, 10, (236, 77, 140, 255))
    ad.shape(lambda x, y: x >= 24 and x <= 44 and abs(y - 32) <= (44 - x) * 0.6, (255, 255, 255, 255))
    ad.save(f"{OUT}/ui/video.png")
    lock = Canvas(64, 64)
    lock.shape(lambda x, y: 10 * 10 <= (x - 32) ** 2 + (y - 26) ** 2 <= 16 * 16 and y <= 30, (200, 206, 220, 255))
    lock.rounded(12, 28, 52, 58, 8, (200, 206, 220, 255))
    lock.circle(32, 41, 5, (60, 64, 80, 255))
    lock.save(f"{OUT}/ui/lock.png")
    check = Canvas(64, 64)
    check.circle(32, 32, 28, (76, 200, 100, 255))
    check.shape(lambda x, y: abs((y - 38) + (x - 26)) < 4 and 16 <= x <= 28, (255, 255, 255, 255))
    check.shape(lambda x, y: abs((y - 38) - (x - 26) * 1.1) < 4 and 24 <= x <= 48, (255, 255, 255, 255))
    check.save(f"{OUT}/ui/equipped.png")
    for name, colour, border in (("tab_normal", (46, 52, 76, 255), None), ("tab_selected", (255, 196, 40, 255), None),
                                 ("cell_coin", (38, 46, 72, 255), (70, 84, 128, 255)),
                                 ("cell_video", (52, 36, 72, 255), (112, 70, 140, 255)),
                                 ("cell_emoji", (36, 62, 64, 255), (64, 128, 120, 255)),
                                 ("stage_locked", (60, 64, 84, 255), None),
                                 ("stage_unlocked", (255, 196, 40, 255), None)):
        # Cells are drawn at half their 300x320 size; the rest at 64 px.
        w, h = (150, 160) if name.startswith("cell") else (64, 64)
        c = Canvas(w, h)
        if border:
            c.rounded(0, 0, w, h, 24, border)
            c.rounded(3, 3, w - 3, h - 3, 21, colour)
        else:
            c.rounded(0, 0, w, h, 22, colour)
        c.save(f"{OUT}/ui/{name}.png")
    border = Canvas(150, 160)

    def ring(x, y):
        def inside(x0, y0, x1, y1, r):
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return x0 <= x <= x1 and y0 <= y <= y1 and dx * dx + dy * dy <= r * r
        return inside(0, 0, 150, 160, 24) and not inside(5, 5, 145, 155, 19)
    border.shape(ring, (255, 210, 63, 255))
    border.save(f"{OUT}/ui/highlight.png")


def main():
    items = []
    for i, (name, body, accent, head, category, acq) in enumerate(SKINS):
        body_texture(body, accent).save(f"{OUT}/textures/{name}_body.png")
        icon(name, body, accent, head).save(f"{OUT}/icons/{name}.png")
        item = {"id": name, "icon": f"skins/icons/{name}", "bodyTexture": f"skins/textures/{name}_body",
                "category": category, "acquisitionType": acq}
        if head:
            head_texture(name, body, accent).save(f"{OUT}/textures/{name}_head.png")
            item["headTexture"] = f"skins/textures/{name}_head"
            item["headMeshType"] = "Emoji" if head == "emoji" else "Custom"
            if head == "custom":
                item["customHeadMesh"] = "primitive/Cube"
        items.append(item)
    corner_icons()
    catalog = {"config": "SkinCatalog",
               "fields": {"sharedBodyMaterial": "skins/materials/SkinBody",
                          "sharedHeadMaterial": "skins/materials/SkinHead",
                          "emojiHeadMesh": "primitive/Sphere", "items": items}}
    with open(f"{OUT}/SkinCatalog.json", "w") as f:
        json.dump(catalog, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
