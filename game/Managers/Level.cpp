/*
 * Runs one loaded level from its setup to its victory. InitializeLevel collects the enemies,
 * records the hero's pose and listens for deaths; OnEnemyDefeated counts the deaths that belong to
 * this level and, at the last one, starts the short wait that leads to TriggerVictory. Special
 * rescue levels skip the enemy part, so they are not won through this count. CleanupLevel undoes
 * the subscriptions and allows a new setup.
 */
#include "game/Managers/Level.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Hero.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/InGamePanel.h"

using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::EnemyBase;

namespace Korvane::Managers {

// Does nothing on a second call until CleanupLevel has run. An empty name is built from the
// zero-based index, so index 4 becomes "Level 5".
void Level::InitializeLevel(int index, const std::string& displayName) {
    if (isInitialized) return;
    levelIndex = index;
    levelName = displayName.empty() ? "Level " + std::to_string(index + 1) : displayName;
    LevelManager* lm = nullptr;
    isSpecialRescueLevel = LevelManager::TryGet(lm) && lm->IsSpecialRescueLevel(index);
    // Must come before the panel update below, which draws one set of icons from totalEnemyCount.
    if (!isSpecialRescueLevel) ScanEnemies();
    FindHero();
    defeatedEnemyCount = 0;
    if (!isSpecialRescueLevel) {
        SubscribeToEnemyEvents();
        UpdateInGamePanelEnemyCount();
    }
    isInitialized = true;
}

// Includes inactive enemies, so one that is switched on later still belongs to the total.
void Level::ScanEnemies() {
    allEnemies.clear();
    for (EnemyBase* e : gameObject()->GetComponentsInChildren<EnemyBase>(true))
        allEnemies.emplace_back(e->gameObject());
    totalEnemyCount = static_cast<int>(allEnemies.size());
}

// Reads the pose at the moment of the call, so it is the start pose only while the hero has not
// moved yet.
void Level::FindHero() {
    heroInstance = Hero::Instance();
    if (Hero* h = heroInstance.Get()) {
        heroInitialPosition = h->transform()->Position();
        heroInitialRotation = h->transform()->Rotation();
    }
}

// Removing first keeps a repeated call from counting each death twice.
void Level::SubscribeToEnemyEvents() {
    EnemyBase::OnEnemyDeath.Remove(this, &Level::OnEnemyDefeated);
    EnemyBase::OnEnemyDeath.Add(this, &Level::OnEnemyDefeated);
}

void Level::UnsubscribeFromEnemyEvents() {
    EnemyBase::OnEnemyDeath.Remove(this, &Level::OnEnemyDefeated);
}

void Level::UpdateInGamePanelEnemyCount() {
    if (!cachedInGamePanel) cachedInGamePanel = InGamePanel::Instance();
    if (InGamePanel* hud = cachedInGamePanel.Get()) hud->CreateEnemyIcons(totalEnemyCount);
}

void Level::OnEnemyDefeated(engine::GameObject* defeatedEnemy) {
    // The death event is static and reports enemies from outside this level too; those not in
    // allEnemies are ignored.
    auto it =
        std::find_if(allEnemies.begin(), allEnemies.end(),
                     [&](const engine::Ref<engine::GameObject>& r) { return r.Get() == defeatedEnemy; });
    if (!defeatedEnemy || it == allEnemies.end()) return;
    ++defeatedEnemyCount;
    GameStateManager* gsm = nullptr;
    if (GameStateManager::TryGet(gsm))
        gsm->ReportLevelProgress(levelIndex, defeatedEnemyCount, totalEnemyCount);
    OnEnemyCountChanged.Invoke(defeatedEnemyCount, totalEnemyCount);
    // Uses >= so that a count above the total still completes the level.
    if (!isSpecialRescueLevel && defeatedEnemyCount >= totalEnemyCount)
        StartCoroutine(DelayedLevelCompletion());
}

engine::Routine Level::DelayedLevelCompletion() {
    co_await engine::WaitForSeconds(0.1f);
    // The count is tested again after the wait, because ResetLevelState may have set it back to 0
    // meanwhile.
    if (defeatedEnemyCount < totalEnemyCount) co_return;
    OnLevelComplete.Invoke();
    GameStateManager* gsm = nullptr;
    if (GameStateManager::TryGet(gsm)) gsm->TriggerVictory();
}

// Position and rotation come first, so the state reset and the idle animation run with the hero
// already at the start. The enemies are told last, when the hero is ready.
void Level::ReviveHeroAtInitialPosition() {
    if (!heroInstance) FindHero();
    Hero* h = heroInstance.Get();
    if (!h) return;
    h->transform()->SetPosition(heroInitialPosition);
    h->transform()->SetRotation(heroInitialRotation);
    h->ResetHeroState(false);
    h->PlayIdleOnCurrentSurface();
    NotifyEnemiesHeroRevived();
}

void Level::NotifyEnemiesHeroRevived() {
    for (EnemyBase* e : gameObject()->GetComponentsInChildren<EnemyBase>(true))
        if (e->gameObject()->ActiveInHierarchy()) e->NotifyHeroRevived();
}

// Runs on unload and again from OnDestroy; the second pass finds nothing left to undo. Listeners
// of both level events are dropped and have to subscribe again after a new setup.
void Level::CleanupLevel() {
    UnsubscribeFromEnemyEvents();
    allEnemies.clear();
    heroInstance.Reset();
    cachedInGamePanel.Reset();
    OnEnemyCountChanged.Clear();
    OnLevelComplete.Clear();
    isInitialized = false;
}

// The walk begins at t itself, so the level's own root counts as inside; a null t gives false.
bool Level::IsChildOfLevel(const engine::Transform* t) const {
    for (; t; t = t->Parent())
        if (t == transform()) return true;
    return false;
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::Level) {
    using Korvane::Managers::Level;
    t.Field("cameraFollowMode", &Level::cameraFollowMode);
    t.Field("useCameraBounds", &Level::useCameraBounds);
    t.Field("worldMinBounds", &Level::worldMinBounds);
    t.Field("worldMaxBounds", &Level::worldMaxBounds);
}

// Has no fields to register; the type is registered by itself.
REGISTER_COMPONENT(Korvane::Managers::DynamicObjects) {}
