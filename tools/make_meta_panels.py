#!/usr/bin/env python3
"""Writes the home screen's side dialogs (the daily check-in, the settings, the vertical-mode unlock notice, the rating popup) and the settings' on/off icons.
Run from the repository root: python3 tools/make_meta_panels.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_skin_templates import CARD, GOLD, SOFT, STRETCH, WHITE, R, Tree, canvas_root, image, text  # noqa: E402

GREEN = [0.22, 0.74, 0.42, 1]
GREY = [0.36, 0.39, 0.48, 1]
SLOT = [0.2, 0.23, 0.34, 1]


def button(tree, name, parent, rect, color, label, label_size=56, active=True):
    b = tree.add(name, parent, rect, [image(color), {"type": "Button"}, {"type": "UIButtonSound"}], active=active)
    tree.add("Label", b, STRETCH, [text(label, label_size)])
    return b


def check_in_panel():
    t = Tree()
    slots = [{"rewardContainer": f"Root/Card/Day{d + 1}/Reward"} for d in range(7)]
    root = canvas_root(t, "CheckInPanel", 26, {"type": "CheckInPanel", "fields": {
        "panelRoot": "Root", "backButton": "Root/Card/BackButton", "debugNextDayButton": "Root/Card/NextDay",
        "dailyRewardUIs": slots, "claimedOverlaySprite": "skins/ui/equipped"}})
    panel = t.add("Root", root, STRETCH)
    t.add("Dim", panel, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", panel, R((0.5, 0.5), (0, 0), (1000, 1620)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (0, -90), (640, 110)), [text("每日签到", 84, GOLD)])
    t.add("Hint", card, R((0.5, 1), (0, -180), (900, 60)), [text("每天登录领取奖励，第7天大奖", 40, SOFT)])
    button(t, "BackButton", card, R((0, 1), (30, -30), (150, 110), pivot=(0, 1)), GREY, "返回", 44)
    # Days 1-6 in two rows of three, day 7 across the bottom.
    for d in range(7):
        if d < 6:
            x, y, size = (-310 + 310 * (d % 3), -440 - 390 * (d // 3), (290, 370))
        else:
            x, y, size = (0, -1225, (910, 370))
        slot = t.add(f"Day{d + 1}", card, R((0.5, 1), (x, y), size), [image(SLOT)])
        t.add("DayLabel", slot, R((0.5, 1), (0, -40), (260, 60)), [text(f"第{d + 1}天", 44, GOLD)])
        reward = t.add("Reward", slot, STRETCH)
        t.add("RewardImage", reward, R((0.5, 0.5), (0, 55), (100, 100)), [image(WHITE, "skins/ui/coin", False, False)])
        t.add("Amount", reward, R((0.5, 0), (0, 150), (260, 70)), [text("0", 56)])
        button(t, "ClaimButton", reward, R((0.5, 0), (0, 14), (220, 80), pivot=(0.5, 0)), GREEN, "领取", 44)
    button(t, "NextDay", card, R((1, 1), (-30, -30), (200, 110), pivot=(1, 1)), GREY, "下一天", 40)
    t.save("assets/panels/CheckInPanel.json")


def switch_icons():
    from make_skin_assets import Canvas
    for name, colour, slash in (("switch_on", (56, 190, 108, 255), False), ("switch_off", (120, 126, 146, 255), True)):
        c = Canvas(64, 64)
        c.circle(32, 32, 30, colour)
        if slash:
            c.shape(lambda x, y: abs(x - y) < 4 and 14 <= x <= 50, (255, 255, 255, 255))
        else:
            c.circle(32, 32, 12, (255, 255, 255, 255))
        c.save(f"assets/skins/ui/{name}.png")


def setting_panel():
    t = Tree()
    rows = (("Music", "音乐  MUSIC"), ("Effects", "音效  SOUND"), ("Vibration", "振动  VIBRATION"))
    fields = {"panelRoot": "Root", "closeButton": "Root/Card/CloseButton",
              "OnIcon": "skins/ui/switch_on", "OffIcon": "skins/ui/switch_off"}
    for (row, _), (toggle, icon) in zip(rows, (("backgroundMusicToggle", "bgmToggleIcon"),
                                               ("soundEffectsToggle", "soundEffectsToggleIcon"),
                                               ("vibrationToggle", "vibrationToggleIcon"))):
        fields[toggle] = f"Root/Card/{row}/Toggle"
        fields[icon] = f"Root/Card/{row}/Icon"
    root = canvas_root(t, "SettingPanel", 26, {"type": "SettingPanel", "fields": fields})
    panel = t.add("Root", root, STRETCH)
    t.add("Dim", panel, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", panel, R((0.5, 0.5), (0, 0), (900, 980)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (0, -100), (640, 110)), [text("设置  SETTINGS", 80, GOLD)])
    for i, (row, label) in enumerate(rows):
        r = t.add(row, card, R((0.5, 1), (0, -280 - 190 * i), (800, 160)), [image(SLOT)])
        t.add("Icon", r, R((0, 0.5), (70, 0), (80, 80)), [image(WHITE, "skins/ui/switch_on", False, False)])
        t.add("Label", r, R((0, 0.5), (140, 0), (400, 90), pivot=(0, 0.5)), [text(label, 52, WHITE, "MiddleLeft")])
        tg = t.add("Toggle", r, R((1, 0.5), (-30, 0), (200, 96), pivot=(1, 0.5)),
                   [image(GREY), {"type": "Toggle", "fields": {"isOn": True, "graphic": f"Root/Card/{row}/Toggle/On"}}])
        t.add("OffLabel", tg, STRETCH, [text("关 OFF", 40)])
        on = t.add("On", tg, STRETCH, [image(GREEN, raycast=False)])
        t.add("OnLabel", on, STRETCH, [text("开 ON", 40)])
    button(t, "CloseButton", card, R((0.5, 0), (0, 60), (420, 120), pivot=(0.5, 0)), GREY, "关闭  CLOSE", 52)
    t.save("assets/panels/SettingPanel.json")


def vertical_unlock_panel():
    t = Tree()
    root = canvas_root(t, "VerticalUnlockPanel", 46, {"type": "VerticalUnlockPanel", "fields": {
        "m_PanelId": "VerticalUnlockPanel", "m_CanvasLayer": "Popup",
        "m_PlayButton": "Card/PlayButton", "m_CloseButton": "Card/CloseButton"}})
    t.add("Dim", root, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", root, R((0.5, 0.5), (0, 0), (860, 760)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (0, -110), (760, 110)), [text("无尽模式已解锁！", 76, GOLD)])
    t.add("Subtitle", card, R((0.5, 1), (0, -200), (760, 60)), [text("ENDLESS MODE UNLOCKED", 44, SOFT)])
    t.add("Body", card, R((0.5, 0.5), (0, 20), (720, 160)),
          [text("一路向上攀登，看看你能爬多高", 46, WHITE)])
    button(t, "PlayButton", card, R((0.5, 0), (0, 190), (520, 130), pivot=(0.5, 0)), GOLD, "开始挑战  PLAY", 56)
    button(t, "CloseButton", card, R((0.5, 0), (0, 50), (320, 100), pivot=(0.5, 0)), GREY, "稍后  LATER", 44)
    t.save("assets/panels/VerticalUnlockPanel.json")


def review_panel():
    t = Tree()
    stars = [f"Card/Stars/Star{i + 1}" for i in range(5)]
    root = canvas_root(t, "ReviewPanel", 46, {"type": "ReviewPanel", "fields": {
        "m_PanelId": "ReviewPanel", "m_CanvasLayer": "Popup", "submitButton": "Card/SubmitButton",
        "closeButton": "Card/CloseButton", "starImages": stars, "rewardBgImage": "Card/Reward",
        "rewardImage": "Card/Reward/Icon", "rewardText": "Card/Reward/Label",
        "claimedOverlayImage": "Card/Reward/Claimed", "normalBgSprite": "builtin/rounded",
        "fiveStarBgSprite": "skins/ui/stage_unlocked", "normalColor": GOLD, "dimmedColor": [1, 0.76, 0.2, 0.3]}})
    t.add("Dim", root, STRETCH, [image([0, 0, 0, 0.7], None)])
    card = t.add("Card", root, R((0.5, 0.5), (0, 0), (900, 900)), [image(CARD)])
    t.add("Title", card, R((0.5, 1), (0, -110), (800, 110)), [text("喜欢这个游戏吗？", 72, GOLD)])
    t.add("Subtitle", card, R((0.5, 1), (0, -200), (800, 60)), [text("RATE US", 44, SOFT)])
    row = t.add("Stars", card, R((0.5, 1), (0, -330), (800, 140)))
    for i in range(5):
        t.add(f"Star{i + 1}", row, R((0.5, 0.5), (-320 + 160 * i, 0), (130, 130)),
              [image(GOLD, "builtin/circle", True, False), {"type": "Button"}, {"type": "UIButtonSound"}])
    reward = t.add("Reward", card, R((0.5, 1), (0, -500), (620, 120)), [image(SLOT, "builtin/rounded")])
    t.add("Icon", reward, R((0, 0.5), (70, 0), (80, 80)), [image(WHITE, "skins/ui/coin", False, False)])
    t.add("Label", reward, R((0, 0.5), (130, 0), (470, 90), pivot=(0, 0.5)),
          [text("五星好评 +500", 48, WHITE, "MiddleLeft")])
    t.add("Claimed", reward, R((1, 0.5), (-50, 0), (80, 80)), [image(WHITE, "skins/ui/equipped", False, False)],
          active=False)
    button(t, "SubmitButton", card, R((0.5, 0), (0, 180), (520, 130), pivot=(0.5, 0)), GOLD, "提交  SUBMIT", 56)
    button(t, "CloseButton", card, R((0.5, 0), (0, 50), (320, 100), pivot=(0.5, 0)), GREY, "关闭  CLOSE", 44)
    t.save("assets/panels/ReviewPanel.json")


if __name__ == "__main__":
    switch_icons()
    check_in_panel()
    setting_panel()
    vertical_unlock_panel()
    review_panel()
