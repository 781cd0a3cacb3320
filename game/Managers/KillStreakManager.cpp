/*
 * Turns enemy deaths into kill streaks and pays for each step. OnEnemyKilled filters the death,
 * extends or starts the streak, restarts the timer, then gives sound, shake and coins before it
 * tells listeners. Update runs the timer down and ends the streak at zero, and a level change ends
 * it early. The other managers are looked up at each use, so an absent one only drops its own part
 * of the feedback.
 */
#include "game/Managers/KillStreakManager.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalLevelManager.h"

namespace Korvane::Managers {

namespace {
// Gives null when TryGet finds no instance, because the pointer is set to null first. Callers must
// test the result.
template <typename T>
T* Existing() {
    T* t = nullptr;
    T::TryGet(t);
    return t;
}
}  // namespace

// Each handler is removed before it is added, so a repeated enable still leaves one subscription;
// with two, a single kill would count twice.
void KillStreakManager::OnEnable() {
    Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Remove(this, &KillStreakManager::OnEnemyKilled);
    Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Add(this, &KillStreakManager::OnEnemyKilled);
    LevelManager::OnLevelChanged.Remove(this, &KillStreakManager::OnLevelChanged);
    LevelManager::OnLevelChanged.Add(this, &KillStreakManager::OnLevelChanged);
}

// The events are static and outlive this component, so both subscriptions must end here or they
// would go on calling a disabled object.
void KillStreakManager::OnDisable() {
    Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Remove(this, &KillStreakManager::OnEnemyKilled);
    LevelManager::OnLevelChanged.Remove(this, &KillStreakManager::OnLevelChanged);
}

// A playing tutorial or an active vertical mode forbids streaks whatever index is passed. Without
// a LevelManager there is no level type to test, and the streak is allowed.
bool KillStreakManager::IsKillStreakAllowed(int levelIndex) const {
    if (TutorialManager::IsTutorialPlaying()) return false;
    if (VerticalLevelManager* vlm = Existing<VerticalLevelManager>(); vlm && vlm->IsVerticalModeActive())
        return false;
    LevelManager* lm = Existing<LevelManager>();
    if (!lm) return true;
    const int index = levelIndex < 0 ? lm->CurrentLevelIndex() : levelIndex;
    return !lm->IsCoinCollectLevel(index) && !lm->IsSpecialRescueLevel(index);
}

void KillStreakManager::OnEnemyKilled(engine::GameObject*) {
    GameStateManager* gsm = Existing<GameStateManager>();
    if (!gsm || gsm->CurrentGameState() != GameStateManager::GameState::Playing) return;
    if (!IsKillStreakAllowed(-1)) return;
    // A kill extends the streak only while time is left; otherwise it counts as kill 1 of a new
    // streak.
    if (isStreakActive && remainingTime > 0.f) {
        ++currentKills;
    } else {
        currentKills = 1;
        isStreakActive = true;
        // Listeners already see a count of 1 here, but the timer is restarted only below.
        OnKillStreakStarted.Invoke();
    }
    remainingTime = streakTimeout;
    ApplyKillFeedback(currentKills);
    ApplyCoinReward(currentKills);
    OnKillStreakUpdated.Invoke(DisplayKillCount(), remainingTime);
}

void KillStreakManager::OnLevelChanged(int) {
    ResetStreak();
}

void KillStreakManager::Update() {
    if (!isStreakActive || currentKills <= 0) return;
    remainingTime -= engine::Time::DeltaTime();
    if (remainingTime <= 0.f) EndStreak();
}

// The count is copied before the reset zeroes it. The event fires after the reset, so a listener
// that calls ResetStreak does not raise it again.
void KillStreakManager::EndStreak() {
    const int kills = currentKills;
    ResetStreakInternal();
    OnKillStreakEnded.Invoke(kills);
}

void KillStreakManager::ResetStreak() {
    if (isStreakActive)
        EndStreak();
    else
        ResetStreakInternal();
}

void KillStreakManager::ResetStreakInternal() {
    isStreakActive = false;
    currentKills = 0;
    remainingTime = 0.f;
}

// Scales the shake from the default values at kill 1 to the maximum at maxKillStreak. With a
// maximum of 6, kill 3 gives t = 2 / 5 = 0.4, and kill 9 is held at step 6 with t = 1.
void KillStreakManager::ApplyKillFeedback(int killCount) {
    const int step = killCount <= 0 ? 1 : std::min(killCount, maxKillStreak);
    PlayKillStreakSound(step);
    CameraShakeManager* shake = Existing<CameraShakeManager>();
    if (!shake) return;
    // A maxKillStreak of 1 would divide by zero, so below 2 the shake stays at its defaults.
    float t = maxKillStreak >= 2 ? static_cast<float>(step - 1) / static_cast<float>(maxKillStreak - 1) : 0.f;
    t = std::clamp(t, 0.f, 1.f);
    const float d0 = shake->DefaultDuration(), m0 = shake->DefaultMagnitude();
    shake->ShakeCamera(d0 + t * (maxShakeDuration - d0), m0 + t * (maxShakeMagnitude - m0));
}

void KillStreakManager::PlayKillStreakSound(int killCount) {
    AudioManager* audio = Existing<AudioManager>();
    if (!audio) return;
    const int index = killCount - 1;
    if (index < 0) return;
    // Steps beyond the last sound repeat it: with six sounds, step 8 plays index 5.
    constexpr int n = static_cast<int>(std::size(killStreakSoundTypes));
    audio->PlaySound(killStreakSoundTypes[std::min(index, n - 1)]);
}

void KillStreakManager::ApplyCoinReward(int killCount) {
    CoinManager* wallet = Existing<CoinManager>();
    if (!wallet || coinRewards.empty()) return;
    // Takes the kill count without the maxKillStreak limit and holds it to the list's end. With
    // the default list, kill 3 pays 10 and kill 9 pays the last entry, 50.
    const int index = std::min(killCount - 1, static_cast<int>(coinRewards.size()) - 1);
    if (index < 0) return;
    const int amount = coinRewards[index];
    // A step worth 0, such as the first kill by default, leaves the wallet alone and raises no
    // reward event.
    if (amount <= 0) return;
    wallet->AddCoins(amount, "InGame_KillStreak_reward");
    OnKillStreakCoinReward.Invoke(amount);
}

}  // namespace Korvane::Managers

// Registers the tuning values only; the running count, timer and active flag are left out.
REGISTER_COMPONENT(Korvane::Managers::KillStreakManager) {
    using M = Korvane::Managers::KillStreakManager;
    t.Base<engine::Component>();
    t.Field("streakTimeout", &M::streakTimeout);
    t.Field("maxKillStreak", &M::maxKillStreak);
    t.Field("coinRewards", &M::coinRewards);
    t.Field("maxShakeDuration", &M::maxShakeDuration);
    t.Field("maxShakeMagnitude", &M::maxShakeMagnitude);
}
