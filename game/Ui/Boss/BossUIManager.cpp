/*
 * Gives a boss one entry point to its health row and countdown bar, forwarding each call to the
 * child that does the work. The children are assigned beforehand or searched for in Awake, in
 * Start and, until the start, on demand through Hp and Bar. A child that is still missing turns
 * its calls into no-ops, some of them with a warning.
 */
#include "game/Ui/Boss/BossUIManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/CountDown.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Ui::Boss {

void BossUIManager::Awake() {
    // Children wake after their parent: what is not found yet is looked up again at the start.
    FindComponents(false);
    originalRotation = transform()->Rotation();
}

void BossUIManager::Start() {
    FindComponents(true);
}

// Fills only empty references, so assigned ones win and repeated calls do no harm. Warnings wait
// for the search in Start, as an earlier miss may still be resolved; with autoFindComponents off
// there is neither search nor warning.
void BossUIManager::FindComponents(bool warn) {
    if (!autoFindComponents) return;
    if (!bossHp) bossHp = GetComponentInChildren<BossHp>(false);
    if (!countDown) countDown = GetComponentInChildren<CountDown>(false);
    if (!warn) return;
    if (!bossHp)
        GameDebug::LogWarning("未找到BossHp组件，请手动指定或确保子物体中存在BossHp组件", gameObject());
    if (!countDown)
        GameDebug::LogWarning("未找到CountDown组件，请手动指定或确保子物体中存在CountDown组件", gameObject());
}

// Lets a boss use the widget before Start has run. After the start a missing row is not searched
// for again, which spares a child search on each call.
BossHp* BossUIManager::Hp() {
    if (!bossHp && !HasStarted()) FindComponents(false);
    return bossHp.Get();
}

CountDown* BossUIManager::Bar() {
    if (!countDown && !HasStarted()) FindComponents(false);
    return countDown.Get();
}

// Writes back the rotation taken in Awake, so turns made since then do not stay on the widget.
void BossUIManager::LateUpdate() {
    if (keepUIRotation) transform()->SetRotation(originalRotation);
}

// Also refills the health row, since ShowBossHp resets it, but does not start charging.
void BossUIManager::ShowBossUI() {
    ShowBossHp();
    ShowCountDownBg();
}

// Ends a running charge as well as hiding the row and the bar's background.
void BossUIManager::HideBossUI() {
    HideBossHp();
    StopCharging();
    HideCountDownBg();
}

void BossUIManager::ShowBossHp() {
    if (BossHp* hp = Hp())
        hp->ShowBossHp();
    else
        GameDebug::LogWarning("BossHp组件为空，无法显示血条", gameObject());
}

void BossUIManager::HideBossHp() {
    if (BossHp* hp = Hp()) hp->HideBossHp();
}

void BossUIManager::OnBossHit() {
    if (BossHp* hp = Hp())
        hp->OnBossHit();
    else
        GameDebug::LogWarning("BossHp组件为空，无法更新血条", gameObject());
}

void BossUIManager::ResetBossHp() {
    if (BossHp* hp = Hp()) hp->ResetHpBar();
}

void BossUIManager::StartCharging(float chargeDuration) {
    if (CountDown* bar = Bar())
        bar->StartCharging(chargeDuration);
    else
        GameDebug::LogWarning("CountDown组件为空，无法开始读条", gameObject());
}

// Does nothing without a bar and gives no warning, unlike StartCharging, so HideBossUI can be
// called on a widget that has none.
void BossUIManager::StopCharging() {
    if (CountDown* bar = Bar()) bar->StopCharging();
}

void BossUIManager::SetChargingFullAndShow() {
    if (CountDown* bar = Bar()) bar->SetFullAndShow();
}

void BossUIManager::ResetChargingToEmptyAndShow() {
    if (CountDown* bar = Bar()) bar->SetEmptyAndShow();
}

void BossUIManager::ShowCountDownBg() {
    if (CountDown* bar = Bar()) bar->ShowBgImage();
}

void BossUIManager::HideCountDownBg() {
    if (CountDown* bar = Bar()) bar->HideBgImage();
}

}  // namespace Korvane::Ui::Boss

REGISTER_COMPONENT(Korvane::Ui::Boss::BossUIManager) {
    using Korvane::Ui::Boss::BossUIManager;
    t.Field("bossHp", &BossUIManager::bossHp);
    t.Field("countDown", &BossUIManager::countDown);
    t.Field("autoFindComponents", &BossUIManager::autoFindComponents);
    t.Field("keepUIRotation", &BossUIManager::keepUIRotation);
}
