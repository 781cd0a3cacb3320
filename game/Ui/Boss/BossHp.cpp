/*
 * Tracks a boss's remaining health and shows it as a row of pips. Public calls that change the row
 * pass through EnsureInitialized, so they work before Start has run. A hit lowers the health and
 * starts one pip's loss animation; the hit that reaches zero also schedules hiding the row, and a
 * refill cancels that.
 */
#include "game/Ui/Boss/BossHp.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "game/Framework/GameDebug.h"
#include "game/Ui/Boss/BossHpItem.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Ui::Boss {

void BossHp::Start() {
    EnsureInitialized();
}

void BossHp::EnsureInitialized() {
    // A boss may show its widget on the frame both start: whichever comes first sets the row up.
    if (initialized_) return;
    initialized_ = true;
    if (!bossHpCanvasGroup) {
        engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>();
        bossHpCanvasGroup = group ? group : gameObject()->AddComponent<engine::CanvasGroup>();
    }
    SetAlpha(1.f);
    currentHealth = maxHealth;
    // Pips assigned beforehand are kept; the named children are looked up only for an empty list.
    if (hpItems.empty())
        for (const char* name : {"Hp 1", "Hp 2", "Hp 3"})
            if (engine::Transform* child = transform()->Find(name))
                if (auto* item = child->gameObject()->GetComponent<BossHpItem>()) hpItems.emplace_back(item);
    // The count must match because OnBossHit uses lost health as the pip index. On a mismatch the
    // list is rebuilt from the child pips, cut off at maxHealth.
    if (static_cast<int>(hpItems.size()) != maxHealth) {
        GameDebug::LogError("血量格子数量(" + std::to_string(hpItems.size()) + ")与最大血量(" +
                                std::to_string(maxHealth) +
                                ")不匹配！请检查HPs下是否有Hp 1, Hp 2, Hp 3三个子物体",
                            gameObject());
        hpItems.clear();
        for (BossHpItem* item : GetComponentsInChildren<BossHpItem>(false)) {
            if (static_cast<int>(hpItems.size()) >= maxHealth) break;
            hpItems.emplace_back(item);
        }
        GameDebug::LogWarning("使用备选方案，找到 " + std::to_string(hpItems.size()) + " 个血量格子",
                              gameObject());
    }
    for (auto& item : hpItems)
        if (item) item->SetHpActive(true);
}

void BossHp::SetAlpha(float alpha) {
    if (engine::CanvasGroup* group = bossHpCanvasGroup.Get()) group->SetAlpha(alpha);
}

// Showing also refills: health returns to maxHealth and the pips to their resting look.
void BossHp::ShowBossHp() {
    EnsureInitialized();
    SetAlpha(1.f);
    ResetHpBar();
}

void BossHp::HideBossHp() {
    EnsureInitialized();
    SetAlpha(0.f);
}

void BossHp::ResetHpBar() {
    EnsureInitialized();
    // A refill cancels a pending hide of the emptied row.
    if (hideRoutine_) StopCoroutine(hideRoutine_);
    hideRoutine_ = {};
    currentHealth = maxHealth;
    for (auto& item : hpItems)
        if (item) item->ResetToFull();
}

// Hits at zero health are ignored, so the hide is scheduled once per emptied row.
void BossHp::OnBossHit() {
    EnsureInitialized();
    if (currentHealth <= 0) return;
    // Taken before the decrement, so pips go from first to last: with maxHealth 3, health 3, 2 and
    // 1 give index 0, 1 and 2.
    const int index = maxHealth - currentHealth;
    --currentHealth;
    // With fewer pips than health points the health still drops, just without an animation.
    if (index >= 0 && index < static_cast<int>(hpItems.size()))
        if (BossHpItem* item = hpItems[static_cast<size_t>(index)].Get())
            StartCoroutine(item->PlayLossAnimation(animationDuration, animationEase));
    if (currentHealth <= 0) hideRoutine_ = StartCoroutine(HideAfterDelay());
}

engine::Routine BossHp::HideAfterDelay() {
    co_await engine::WaitForSeconds(kHideDelay);
    SetAlpha(0.f);
    hideRoutine_ = {};
}

}  // namespace Korvane::Ui::Boss

// currentHealth is not registered, as EnsureInitialized derives it from maxHealth.
REGISTER_COMPONENT(Korvane::Ui::Boss::BossHp) {
    using Korvane::Ui::Boss::BossHp;
    t.Field("hpItems", &BossHp::hpItems);
    t.Field("animationDuration", &BossHp::animationDuration);
    t.Field("bossHpCanvasGroup", &BossHp::bossHpCanvasGroup);
    t.Field("maxHealth", &BossHp::maxHealth);
}
