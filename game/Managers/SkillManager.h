/*
 * Declares the skills' tuning values, events and parallel method sets, one per skill. Callers buy
 * or activate through the Try methods, whose bool tells whether it happened, and follow the static
 * events to refresh their display. The private helpers take a key or a flag to serve both skills
 * with the same logic.
 */
#pragma once

#include <string>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/GameState.h"

namespace Korvane::Characters {
// A forward declaration is enough here, as the header uses the hero through a pointer and a
// reference holder.
class Hero;
}

namespace Korvane::Managers {

class CameraManager;

// The two consumable skills (speed, and strength reported as "Immunity"): stored use counts,
// coin bundles, video grants, and the timed effects on the hero and camera.
class SkillManager : public Korvane::Framework::MonoSingleton<SkillManager> {
public:
    // Uses already owned are found under these strings; renaming a count key makes it read as
    // zero.
    static constexpr const char* SPEED_SKILL_COUNT_KEY = "Skill_Speed_Count";
    static constexpr const char* STRENGTH_SKILL_COUNT_KEY = "Skill_Strength_Count";
    static constexpr const char* SKILL_INITIALIZED_KEY = "Skill_Initialized";

    // With these defaults 200 coins buy two speed uses, 100 each, while one strength use costs
    // 300.
    int speedSkillCoinCost = 200;
    int strengthSkillCoinCost = 300;
    int speedSkillPurchaseCount = 2;
    int strengthSkillPurchaseCount = 1;
    // In this class these are handed out by their getters alone; coin purchases use the purchase
    // counts above.
    int speedSkillAdRewardCount = 2;
    int strengthSkillAdRewardCount = 1;
    float speedSkillMultiplier = 1.5f;
    float speedSkillCameraSize = 5.8f;
    // Counted down with the engine's frame time.
    float speedSkillDuration = 20.f;
    float strengthSkillDuration = 15.f;

    // Raised after a stored count or an active flag changes, so one action can raise it more than
    // once.
    static inline engine::Event<> OnSkillDataChanged;
    static inline engine::Event<float> OnSpeedSkillStarted;
    static inline engine::Event<> OnSpeedSkillEnded;
    static inline engine::Event<float> OnStrengthSkillStarted;
    static inline engine::Event<> OnStrengthSkillEnded;

    bool IsSpeedSkillActive() const { return isSpeedSkillActive; }
    bool IsStrengthSkillActive() const { return isStrengthSkillActive; }

    int GetSpeedSkillCoinCost() const { return speedSkillCoinCost; }
    int GetSpeedSkillPurchaseCount() const { return speedSkillPurchaseCount; }
    int GetSpeedSkillAdRewardCount() const { return speedSkillAdRewardCount; }
    int GetStrengthSkillCoinCost() const { return strengthSkillCoinCost; }
    int GetStrengthSkillPurchaseCount() const { return strengthSkillPurchaseCount; }
    int GetStrengthSkillAdRewardCount() const { return strengthSkillAdRewardCount; }

    // Reads the preferences on every call; no copy is held in the object.
    int GetSpeedSkillCount() const;
    void SetSpeedSkillCount(int count);
    void AddSpeedSkillCount(int delta);
    bool TryPurchaseSpeedSkillWithCoins();
    bool TryActivateSpeedSkill();
    // Ends the skill early, and does nothing when it isn't active.
    void ClearSpeedSkillEffect();

    int GetStrengthSkillCount() const;
    void SetStrengthSkillCount(int count);
    void AddStrengthSkillCount(int delta);
    bool TryPurchaseStrengthSkillWithCoins();
    bool TryActivateStrengthSkill();
    void ClearStrengthSkillEffect();

    void TrackSkillEvent(const std::string& propName, int propNum, const std::string& propAction,
                         const std::string& propScene);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool TryPurchase(const char* key, int cost, int bundle, const char* reason, const char* propName);
    bool ConsumeOne(const char* key);
    // slot is taken by reference, so the same code fills either skill's timer.
    void StartTimer(engine::Coroutine& slot, float duration, bool speed);
    void StoreCount(const char* key, int count);
    void EndBothSkills();
    void HandleLevelChanged(int levelIndex);
    void HandleVictoryCloseup(bool active);
    void HandleGameStateChanged(GameState state);
    engine::Routine SkillTimer(float duration, bool speed);
    Korvane::Characters::Hero* HeroRef();
    CameraManager* CameraRef();

    // The flags decide whether a skill is on; an empty timer slot alone does not mean it is off.
    bool isSpeedSkillActive = false;
    bool isStrengthSkillActive = false;
    engine::Coroutine speedSkillTimerCo;
    engine::Coroutine strengthSkillTimerCo;
    // Dropped at each level change and looked up again on next use.
    engine::Ref<Korvane::Characters::Hero> cachedHero;
    engine::Ref<CameraManager> cachedCameraManager;
};

}  // namespace Korvane::Managers
