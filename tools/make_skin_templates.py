#!/usr/bin/env python3
"""Writes the skin templates: the gallery panel, the reward popup, the grid cell and the 3D
preview rig (the hero's figure without its physics). Run from the repository root after any
change to assets/characters/Hero.json's figure: python3 tools/make_skin_templates.py
"""
import json

CARD = [0.12, 0.14, 0.22, 1]
GOLD = [1, 0.76, 0.2, 1]
WHITE = [1, 1, 1, 1]
SOFT = [0.75, 0.8, 0.95, 1]


class Tree:
    def __init__(self):
        self.objects = []

    def add(self, name, parent, rect=None, components=(), active=True, **extra):
        o = {"name": name}
        if parent is not None:
            o["parent"] = parent
        if rect is not None:
            o["transform"] = dict(type="RectTransform", **rect)
        if components:
            o["components"] = list(components)
        if not active:
            o["active"] = False
        o.update(extra)
        self.objects.append(o)
        return len(self.objects) - 1

    def save(self, path):
        with open(path, "w") as f:
            json.dump({"objects": self.objects}, f, indent=1, ensure_ascii=False)
            f.write("\n")


def R(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def image(color, sprite="builtin/rounded", raycast=True, sliced=True):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
        if sliced:
            f["type"] = "Sliced"
    return {"type": "Image", "fields": f}


def text(t, size, color=WHITE, align="MiddleCenter"):
    return {"type": "Text", "fields": {"text": t, "fontSize": size, "alignment": align, "color": color,
                                       "raycastTarget": False}}


def button(tree, name, parent, rect, color, label, label_size=56, label_color=WHITE):
    b = tree.add(name, parent, rect, [image(color), {"type": "Button"}])
    tree.add("Label", b, STRETCH, [text(label, label_size, label_color)])
    return b


def canvas_root(tree, name, order, extra):
    return tree.add(name, None, {}, [
        {"type": "Canvas", "fields": {"renderMode": "ScreenSpaceOverlay", "sortingOrder": order}},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
                                            "matchWidthOrHeight": 0.5}},
        extra], transform={"type": "RectTransform"})


def preview(tree, parent, rect, width, height):
    p = tree.add("Preview", parent, rect, [
        {"type": "RawImage", "fields": {"color": WHITE}},
        {"type": "HeroModelViewer", "fields": {"previewRigPrefab": "skins/HeroPreviewRig",
                                               "renderTextureWidth": width, "renderTextureHeight": height}}])
    tree.add("Hint", p, R((0.5, 0), (0, 34), (600, 50)), [text("← 拖动旋转 DRAG →", 34, SOFT)])
    return p


def skin_cell():
    t = Tree()
    t.add("SkinCell", None, None, [
        {"type": "SkinPreviewItem", "fields": {
            "iconImage": "Icon", "highlightBorder": "Highlight", "backgroundImage": ".",
            "sourceText": "SourcePlate/Source", "sourceTextBackground": "SourcePlate", "actionButton": "Icon",
            "acquisitionIcon": "Corner", "equippedIcon": "Equipped"}},
        image([1, 1, 1, 1], "skins/ui/cell_coin")], transform=dict(type="RectTransform", **R(size=(300, 320))))
    t.objects[0]["components"].reverse()  # the image first: the cell's background graphic
    t.add("Icon", 0, R((0.5, 0.5), (0, 16), (220, 220)), [image(WHITE, "skins/icons/classic", sliced=False),
                                                           {"type": "Button"}])
    t.add("Highlight", 0, STRETCH, [image(WHITE, "skins/ui/highlight", raycast=False)], active=False)
    plate = t.add("SourcePlate", 0, R((0.5, 0), (0, 36), (200, 56)), [image([0.05, 0.06, 0.1, 0.85], raycast=False)])
    t.add("Source", plate, STRETCH, [text("", 36, GOLD)])
    t.add("Corner", 0, R((1, 1), (-10, -10), (64, 64), pivot=(1, 1)), [image(WHITE, "skins/ui/lock", False, False)])
    t.add("Equipped", 0, R((0, 1), (10, -10), (64, 64), pivot=(0, 1)),
          [image(WHITE, "skins/ui/equipped", False, False)], active=False)
    t.save("assets/skins/SkinCell.json")


def skin_panel():
    t = Tree()
    # Below the coin bar (30), which stays readable over the gallery.
    root = canvas_root(t, "SkinPanel", 25, {"type": "SkinPanel", "fields": {
        "m_PanelId": "SkinPanel", "m_CanvasLayer": "Popup", "backButton": "Card/BackButton",
        "heroModelViewer": "Card/Preview", "scrollSnap": "Card/Grid", "skinCatalog": "skins/SkinCatalog",
        "group1Button": "Card/Tabs/Tab1", "group2Button": "Card/Tabs/Tab2", "group3Button": "Card/Tabs/Tab3",
        "groupButtonNormalSprite": "skins/ui/tab_normal", "groupButtonSelectedSprite": "skins/ui/tab_selected",
        "group0ItemBackgroundSprite": "skins/ui/cell_coin", "group1ItemBackgroundSprite": "skins/ui/cell_video",
        "group2ItemBackgroundSprite": "skins/ui/cell_emoji"}})
    t.add("Dim", root, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", root, R((0.5, 0.5), (0, 0), (1020, 1840)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (-70, -80), (560, 110)), [text("皮肤  SKINS", 84, GOLD)])
    button(t, "BackButton", card, R((0, 1), (30, -30), (150, 110), pivot=(0, 1)), [0.36, 0.39, 0.48, 1], "返回", 44)
    preview(t, card, R((0.5, 1), (0, -480), (640, 640)), 512, 512)
    tabs = t.add("Tabs", card, R((0.5, 1), (0, -870), (960, 120)))
    for i, (label, x) in enumerate((("金币 COIN", -320), ("视频 VIDEO", 0), ("表情 EMOJI", 320))):
        b = t.add(f"Tab{i + 1}", tabs, R((0.5, 0.5), (x, 0), (300, 110)),
                  [image(WHITE, "skins/ui/tab_normal"), {"type": "Button"}])
        t.add("Label", b, STRETCH, [text(label, 42)])
    grid = t.add("Grid", card, R((0.5, 0), (0, 40), (960, 880), pivot=(0.5, 0)), [
        image([0.08, 0.09, 0.14, 1]),
        {"type": "ScrollRect", "fields": {"content": "Card/Grid/Viewport/Content", "viewport": "Card/Grid/Viewport",
                                          "horizontal": False, "vertical": True, "movementType": "Elastic"}},
        {"type": "SkinScrollSnap", "fields": {
            "itemTemplate": "skins/SkinCell", "coinAcquisitionIcon": "skins/ui/coin",
            "adAcquisitionIcon": "skins/ui/video", "lockedAcquisitionIcon": "skins/ui/lock",
            "defaultItemBackgroundSprite": "skins/ui/cell_coin", "columns": 3, "cellWidth": 280, "cellHeight": 300,
            "spacingX": 24, "spacingY": 24, "paddingTop": 24, "bufferRows": 2}}])
    vp = t.add("Viewport", grid, {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-16, -16]},
               [{"type": "RectMask2D"}])
    t.add("Content", vp, R((0, 1), (0, 0), (0, 0), pivot=(0.5, 1), anchor_max=(1, 1)))
    t.save("assets/panels/SkinPanel.json")


def collect_panel():
    t = Tree()
    root = canvas_root(t, "CollectPanel", 45, {"type": "CollectPanel", "fields": {
        "collectPanel": "Popup", "confirmButton": "Popup/Card/GetButton", "applyButton": "Popup/Card/ApplyButton",
        "closeButton": "Popup/Card/CloseButton", "adsImage": "Popup/Card/GetButton/AdBadge",
        "heroModelViewer": "Popup/Card/Preview", "skinCatalog": "skins/SkinCatalog"}})
    popup = t.add("Popup", root, STRETCH)
    t.add("Dim", popup, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", popup, R((0.5, 0.5), (0, 0), (940, 1400)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (0, -100), (860, 120)), [text("新皮肤！", 100, GOLD)])
    t.add("Subtitle", card, R((0.5, 1), (0, -200), (860, 70)), [text("NEW SKIN UNLOCKED", 48, SOFT)])
    preview(t, card, R((0.5, 1), (0, -600), (680, 680)), 512, 512)
    get = button(t, "GetButton", card, R((0.5, 0), (0, 300), (620, 160)), [0.3, 0.78, 0.4, 1], "获取  GET", 64)
    badge = t.add("AdBadge", get, R((0, 1), (-14, 14), (110, 70), pivot=(0, 1)),
                  [image([0.93, 0.3, 0.55, 1], raycast=False)])
    t.add("Label", badge, STRETCH, [text("AD", 44)])
    button(t, "ApplyButton", card, R((0.5, 0), (0, 300), (620, 160)), GOLD, "穿上  APPLY", 64, [0.15, 0.1, 0.05, 1])
    button(t, "CloseButton", card, R((0.5, 0), (0, 120), (420, 120)), [0.36, 0.39, 0.48, 1], "关闭  CLOSE", 48)
    t.save("assets/panels/CollectPanel.json")


def preview_rig():
    hero = json.load(open("assets/characters/Hero.json"))["objects"]
    keep = {"MeshFilter", "MeshRenderer"}
    t = Tree()
    t.add("HeroPreviewRig", None, None, [{"type": "HeroPreviewRig", "fields": {
        "model": "Model", "bodyRenderer": "Model/Pose/Body/Torso",
        "bodyPartRenderers": ["Model/Pose/ArmL/SleeveL", "Model/Pose/ArmR/SleeveR", "Model/Pose/LegL/ThighL",
                              "Model/Pose/LegR/ThighR", "Model/Pose/LegL/BootL", "Model/Pose/LegR/BootR"],
        "helmetRenderer": "Model/Pose/Head/Skull",
        "defaultHeadParts": ["Model/Pose/Head/VisorL", "Model/Pose/Head/VisorR"], "previewCamera": "Camera"}}],
        transform={"position": [0, -5000, 0]}, layer=21)
    model = t.add("Model", 0, None, [], transform={"position": [0, 0, 0]}, layer=21)
    pose = t.add("Pose", model, None, [], transform={"rotation": [0, 70, 0], "scale": [1, 1, 1]}, layer=21)
    # The figure of the hero's "Model" subtree: objects 1.. that descend from it.
    index = {1: pose}
    for i, o in enumerate(hero):
        if i <= 1 or o.get("parent") not in index:
            continue
        comps = [c for c in o.get("components", []) if c["type"] in keep]
        extra = {"layer": 21}
        if "transform" in o:
            extra["transform"] = o["transform"]
        index[i] = t.add(o["name"], index[o["parent"]], None, comps, **extra)
    t.add("Camera", 0, None, [{"type": "Camera", "fields": {
        "orthographic": False, "fieldOfView": 30, "nearClipPlane": 0.3, "farClipPlane": 20,
        "backgroundColor": [0.16, 0.19, 0.3, 1], "cullingMask": 1 << 21}}],
        transform={"position": [0, 0.34, -1.75]}, layer=21)
    t.save("assets/skins/HeroPreviewRig.json")


if __name__ == "__main__":
    skin_cell()
    skin_panel()
    collect_panel()
    preview_rig()
