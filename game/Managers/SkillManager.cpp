/*
 * Runs two timed skills whose remaining uses are kept in the preferences. Buying or adding uses
 * goes through StoreCount; activating one spends a use, changes the hero (and the camera for
 * speed), sets the active flag and starts a countdown coroutine. The countdown, the hero's death,
 * a level change, the victory closeup and the end of a game all finish in the same two Clear
 * methods, which undo the effects once and announce the end. Changes to counts or active flags
 * raise OnSkillDataChanged.
 */
#include "game/Managers/SkillManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"

using engine::Preferences;
using Korvane::Characters::Hero;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// Shared by the zoom at the start of the speed skill and the one back at its end.
constexpr float kZoomDuration = 0.35f;
}

void SkillManager::Awake() {
    MonoSingleton::Awake();
    // The starting gift of one use each is tied to its own key and not to the counts, so a player
    // who has spent everything does not receive it again.
    if (Preferences::GetInt(SKILL_INITIALIZED_KEY, 0) == 0) {
        Preferences::SetInt(SPEED_SKILL_COUNT_KEY, 1);
        Preferences::SetInt(STRENGTH_SKILL_COUNT_KEY, 1);
        Preferences::SetInt(SKILL_INITIALIZED_KEY, 1);
        Preferences::Save();
        OnSkillDataChanged.Invoke();
    }
}

void SkillManager::OnEnable() {
    // Removing before adding keeps each handler subscribed once, even if enabling runs again
    // without a disable between.
    LevelManager::OnLevelChanged.Remove(this, &SkillManager::HandleLevelChanged);
    LevelManager::OnLevelChanged.Add(this, &SkillManager::HandleLevelChanged);
    CameraManager::OnVictoryCloseupStateChanged.Remove(this, &SkillManager::HandleVictoryCloseup);
    CameraManager::OnVictoryCloseupStateChanged.Add(this, &SkillManager::HandleVictoryCloseup);
    Hero::OnHeroDeath.Remove(this, &SkillManager::EndBothSkills);
    Hero::OnHeroDeath.Add(this, &SkillManager::EndBothSkills);
    GameStateManager::OnGameStateChanged.Remove(this, &SkillManager::HandleGameStateChanged);
    GameStateManager::OnGameStateChanged.Add(this, &SkillManager::HandleGameStateChanged);
}

void SkillManager::OnDisable() {
    LevelManager::OnLevelChanged.Remove(this, &SkillManager::HandleLevelChanged);
    CameraManager::OnVictoryCloseupStateChanged.Remove(this, &SkillManager::HandleVictoryCloseup);
    Hero::OnHeroDeath.Remove(this, &SkillManager::EndBothSkills);
    GameStateManager::OnGameStateChanged.Remove(this, &SkillManager::HandleGameStateChanged);
}

// ---------------------------------------------------------------- lookups

Hero* SkillManager::HeroRef() {
    // Looked up again whenever the reference is empty. The result can still be null, so callers
    // test it.
    if (!cachedHero) cachedHero = Hero::Instance();
    return cachedHero.Get();
}

CameraManager* SkillManager::CameraRef() {
    if (!cachedCameraManager) {
        // TryGet fills a local pointer, and the cache is set only when it succeeds.
        CameraManager* cam = nullptr;
        if (CameraManager::TryGet(cam)) cachedCameraManager = cam;
    }
    return cachedCameraManager.Get();
}

// ---------------------------------------------------------------- counts

int SkillManager::GetSpeedSkillCount() const {
    return Preferences::GetInt(SPEED_SKILL_COUNT_KEY, 0);
}
int SkillManager::GetStrengthSkillCount() const {
    return Preferences::GetInt(STRENGTH_SKILL_COUNT_KEY, 0);
}

// Every count change after the starting gift passes through here: clamped at zero, flushed at
// once, then announced. Adding -3 to a count of 1 stores 0, not -2.
void SkillManager::StoreCount(const char* key, int count) {
    Preferences::SetInt(key, std::max(count, 0));
    Preferences::Save();
    OnSkillDataChanged.Invoke();
}

void SkillManager::SetSpeedSkillCount(int count) {
    StoreCount(SPEED_SKILL_COUNT_KEY, count);
}
void SkillManager::SetStrengthSkillCount(int count) {
    StoreCount(STRENGTH_SKILL_COUNT_KEY, count);
}

void SkillManager::AddSpeedSkillCount(int delta) {
    // A zero change causes no write and no event.
    if (delta == 0) return;
    StoreCount(SPEED_SKILL_COUNT_KEY, GetSpeedSkillCount() + delta);
}

void SkillManager::AddStrengthSkillCount(int delta) {
    if (delta == 0) return;
    StoreCount(STRENGTH_SKILL_COUNT_KEY, GetStrengthSkillCount() + delta);
}

// Spends one use and stores it at once, so a use is gone before its effect begins. Returns false,
// with nothing written, when none are left.
bool SkillManager::ConsumeOne(const char* key) {
    const int count = Preferences::GetInt(key, 0);
    if (count <= 0) return false;
    StoreCount(key, count - 1);
    return true;
}

// ---------------------------------------------------------------- purchase

bool SkillManager::TryPurchase(const char* key, int cost, int bundle, const char* reason,
                               const char* propName) {
    CoinManager* wallet = CoinManager::Instance();
    if (!wallet) {
        GameDebug::LogWarning("[SkillManager] CoinManager未找到，无法购买技能", this);
        return false;
    }
    if (wallet->CurrentCoins() < cost) {
        GameDebug::Log("[SkillManager] 金币不足，需要 " + std::to_string(cost) + "，当前 " +
                           std::to_string(wallet->CurrentCoins()),
                       this);
        return false;
    }
    // The wallet can still refuse after the balance check; nothing is granted then.
    if (!wallet->ReduceCoins(cost, reason)) return false;
    // The grant is stored at once: store the spend in the same step.
    wallet->SaveCoinsToStorage();
    // A count of 1 and a bundle of 2 store 3. The event reports the bundle, not the new total.
    StoreCount(key, Preferences::GetInt(key, 0) + bundle);
    TrackSkillEvent(propName, bundle, "get", "game_get_coin");
    return true;
}

bool SkillManager::TryPurchaseSpeedSkillWithCoins() {
    return TryPurchase(SPEED_SKILL_COUNT_KEY, speedSkillCoinCost, speedSkillPurchaseCount,
                       "InGame_BuySpeedSkill_coin", "speed");
}

bool SkillManager::TryPurchaseStrengthSkillWithCoins() {
    return TryPurchase(STRENGTH_SKILL_COUNT_KEY, strengthSkillCoinCost, strengthSkillPurchaseCount,
                       "InGame_BuyStrengthSkill_coin", "Immunity");
}

// ---------------------------------------------------------------- activation

void SkillManager::StartTimer(engine::Coroutine& slot, float duration, bool speed) {
    if (slot.IsRunning()) StopCoroutine(slot);
    slot = {};
    if (!gameObject()->ActiveInHierarchy()) return;
    engine::Coroutine c = StartCoroutine(SkillTimer(duration, speed));
    // A zero-length timer has already ended (and cleared) inside the call.
    if ((speed ? isSpeedSkillActive : isStrengthSkillActive)) slot = c;
}

bool SkillManager::TryActivateSpeedSkill() {
    // Refused before a use is spent, so activating twice neither costs a second use nor extends
    // the time.
    if (isSpeedSkillActive) return false;
    if (!ConsumeOne(SPEED_SKILL_COUNT_KEY)) return false;
    if (Hero* hero = HeroRef()) {
        // The floor of 0.01 keeps a zero or negative setting from stopping or reversing the hero.
        hero->SetExternalSpeedMultiplier(std::max(speedSkillMultiplier, 0.01f));
        hero->SetSpeedSkillEffectActive(true);
        hero->SetSpeedAfterimageActive(true);
    }
    if (CameraManager* cam = CameraRef())
        cam->SmoothGameplayZoomOverride(true, speedSkillCameraSize, kZoomDuration);
    // Set before the event and the timer: listeners see the skill as active, and StartTimer and
    // the Clear method both rely on it. ConsumeOne has already raised the same event once, with
    // the flag still false.
    isSpeedSkillActive = true;
    OnSkillDataChanged.Invoke();
    StartTimer(speedSkillTimerCo, speedSkillDuration, true);
    // Carries the full duration, so a listener can run its own countdown.
    OnSpeedSkillStarted.Invoke(speedSkillDuration);
    TrackSkillEvent("speed", 1, "use", "game_use_none");
    return true;
}

bool SkillManager::TryActivateStrengthSkill() {
    if (isStrengthSkillActive) return false;
    if (!ConsumeOne(STRENGTH_SKILL_COUNT_KEY)) return false;
    if (Hero* hero = HeroRef()) {
        // Its own protection source: ending it leaves the victory and revive protection alone.
        hero->isSkillInvincible = true;
        hero->SetStrengthSkillEffectActive(true);
    }
    // As with speed, the flag must be up before StartTimer. This skill leaves the camera alone.
    isStrengthSkillActive = true;
    OnSkillDataChanged.Invoke();
    StartTimer(strengthSkillTimerCo, strengthSkillDuration, false);
    OnStrengthSkillStarted.Invoke(strengthSkillDuration);
    TrackSkillEvent("Immunity", 1, "use", "game_use_none");
    return true;
}

// Counts down by frame time and then ends the skill. With 0.05 left and frames of 0.02 it goes to
// 0.03, 0.01 and -0.01, ending on the third frame. A duration of zero or less skips the loop and
// ends without waiting a frame.
engine::Routine SkillManager::SkillTimer(float duration, bool speed) {
    float remaining = duration;
    while (remaining > 0.f) {
        co_await engine::NextFrame{};
        remaining -= engine::Time::DeltaTime();
    }
    if (speed) {
        // Emptied first: the Clear method stops a running timer in this slot, which would be this
        // very coroutine.
        speedSkillTimerCo = {};
        ClearSpeedSkillEffect();
    } else {
        strengthSkillTimerCo = {};
        ClearStrengthSkillEffect();
    }
}

// Can be called at any time; the flag check makes a second call do nothing, so several endings in
// a row announce one end.
void SkillManager::ClearSpeedSkillEffect() {
    if (!isSpeedSkillActive) return;
    if (Hero* hero = HeroRef()) {
        // Back to the neutral multiplier of 1, whatever the skill had set.
        hero->SetExternalSpeedMultiplier(1.f);
        hero->SetSpeedSkillEffectActive(false);
        hero->SetSpeedAfterimageActive(false);
    }
    if (CameraManager* cam = CameraRef()) cam->SmoothGameplayZoomOverride(false, 0.f, kZoomDuration);
    // Stops the countdown when the skill ends early, so it cannot later cut short a newly started
    // one.
    if (speedSkillTimerCo.IsRunning()) StopCoroutine(speedSkillTimerCo);
    speedSkillTimerCo = {};
    // Lowered before the events, so a listener that asks sees the skill as ended and may start it
    // again.
    isSpeedSkillActive = false;
    OnSkillDataChanged.Invoke();
    OnSpeedSkillEnded.Invoke();
}

void SkillManager::ClearStrengthSkillEffect() {
    if (!isStrengthSkillActive) return;
    if (Hero* hero = HeroRef()) {
        hero->isSkillInvincible = false;
        hero->SetStrengthSkillEffectActive(false);
    }
    if (strengthSkillTimerCo.IsRunning()) StopCoroutine(strengthSkillTimerCo);
    strengthSkillTimerCo = {};
    // Same order as for speed: timer stopped, flag lowered, then the two events.
    isStrengthSkillActive = false;
    OnSkillDataChanged.Invoke();
    OnStrengthSkillEnded.Invoke();
}

// ---------------------------------------------------------------- reactions

void SkillManager::EndBothSkills() {
    ClearSpeedSkillEffect();
    ClearStrengthSkillEffect();
}

void SkillManager::HandleLevelChanged(int) {
    // The effects must be undone while the cached hero and camera are still held; afterwards the
    // references are dropped so the new level's are looked up afresh.
    EndBothSkills();
    cachedHero.Reset();
    cachedCameraManager.Reset();
}

void SkillManager::HandleVictoryCloseup(bool active) {
    // Reacts to the closeup's start; its end needs nothing, as the skills are over by then.
    if (active) EndBothSkills();
}

void SkillManager::HandleGameStateChanged(GameState state) {
    if (state == GameStateManager::GameState::Victory || state == GameStateManager::GameState::Defeat)
        EndBothSkills();
}

// ---------------------------------------------------------------- analytics

void SkillManager::TrackSkillEvent(const std::string& propName, int propNum, const std::string& propAction,
                                   const std::string& propScene) {
    GameStateManager* gsm = nullptr;
    GameStateManager::TryGet(gsm);
    std::string mode = "normal", resId = "unknown";
    int levelId = 1;
    if (gsm && gsm->IsVerticalModeContextActive()) {
        mode = "special";
        // The vertical mode has no numbered level, so it reports level 0 and a fixed resource id.
        levelId = 0;
        resId = "vertical_infinite";
    } else {
        LevelManager* lm = nullptr;
        if (LevelManager::TryGet(lm)) {
            // The index counts from 0 and the reported level from 1: index 4 is sent as 5.
            levelId = lm->CurrentLevelIndex() + 1;
            resId = lm->CurrentLevelCloudName();
        }
    }
    // Asked with the reported level id, which is 0 in the vertical mode; without a game state
    // manager it counts as the first play.
    const int playCount = gsm ? gsm->GetLevelPlayCount(levelId) : 1;
    MySDKManager::Track("level", Zandro::KVItems::GameItems{
                                     {"prop_name", propName},
                                     {"prop_num", propNum},
                                     {"lv_mode", mode},
                                     {"lv_id", levelId},
                                     {"res_id", resId},
                                     {"lv_num", playCount},
                                     {"prop_action", propAction},
                                     {"prop_scene", propScene},
                                 });
}

}  // namespace Korvane::Managers

// Registers the tuning values. The use counts are absent because they live in the preferences, and
// the active flags and timers because they belong to a running game.
REGISTER_COMPONENT(Korvane::Managers::SkillManager) {
    using S = Korvane::Managers::SkillManager;
    t.Field("speedSkillCoinCost", &S::speedSkillCoinCost);
    t.Field("strengthSkillCoinCost", &S::strengthSkillCoinCost);
    t.Field("speedSkillPurchaseCount", &S::speedSkillPurchaseCount);
    t.Field("strengthSkillPurchaseCount", &S::strengthSkillPurchaseCount);
    t.Field("speedSkillAdRewardCount", &S::speedSkillAdRewardCount);
    t.Field("strengthSkillAdRewardCount", &S::strengthSkillAdRewardCount);
    t.Field("speedSkillMultiplier", &S::speedSkillMultiplier);
    t.Field("speedSkillCameraSize", &S::speedSkillCameraSize);
    t.Field("speedSkillDuration", &S::speedSkillDuration);
    t.Field("strengthSkillDuration", &S::strengthSkillDuration);
}
