/*
 * Keeps a list of time-scale requests and lets one of them drive the engine clock. The apply,
 * pause and remove calls only edit the list; Update drops expired entries and then writes the time
 * scale and physics step, so a request takes effect at the next Update. RestoreOriginalTime is the
 * exception and writes at once. Both write back the baseline read in Awake, so Awake has to run
 * while the clock still has its normal values.
 */
#include "game/Managers/SlowMotionManager.h"

#include <algorithm>

#include "engine/core/Guid.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

using engine::Time;

namespace Korvane::Managers {

namespace {
constexpr const char* kDirectionSelect = "DirectionSelect";
constexpr const char* kGamePause = "GamePause";
}  // namespace

SlowMotionManager::SlowMotionEffect::SlowMotionEffect(std::string id_, float timeScale_, float duration_,
                                                      bool isPersistent_, int priority_)
    : id(std::move(id_)),
      timeScale(timeScale_),
      duration(duration_),
      startTime(Time::UnscaledTime()),
      isPersistent(isPersistent_),
      priority(priority_) {}

// With a scale of 0.2 and a duration of 0.5 an effect ends after half a real second, not after two
// and a half.
bool SlowMotionManager::SlowMotionEffect::IsExpired() const {
    return !isPersistent && Time::UnscaledTime() - startTime >= duration;
}

void SlowMotionManager::Awake() {
    MonoSingleton::Awake();
    originalTimeScale = Time::TimeScale();
    originalFixedDeltaTime = Time::FixedDeltaTime();
    activeEffects.reserve(8);  // room for overlapping effects before play
}

std::string SlowMotionManager::ApplyAttackSlowMotion(float duration, float timeScale, int priority) {
    std::string id = "Attack_" + engine::Guid::ShortHex(8);  // fits a string without the heap
    activeEffects.emplace_back(id, timeScale, duration, false, priority);
    return id;
}

std::string SlowMotionManager::ApplyDirectionSelectSlowMotion(float timeScale, int priority) {
    // Removing first keeps a single entry under this id, however often it is applied.
    RemoveSlowMotionEffect(kDirectionSelect);
    activeEffects.emplace_back(kDirectionSelect, timeScale, 0.f, true, priority);
    return kDirectionSelect;
}

std::string SlowMotionManager::PauseGame() {
    RemoveSlowMotionEffect(kGamePause);
    // Scale 0 stops game time. The duration of 0 plays no part because the entry is persistent,
    // and 999 outranks the default priorities 1 and 2.
    activeEffects.emplace_back(kGamePause, 0.f, 0.f, true, 999);
    return kGamePause;
}

void SlowMotionManager::ResumeGame() {
    RemoveSlowMotionEffect(kGamePause);
}

void SlowMotionManager::RemoveSlowMotionEffect(const std::string& effectId) {
    std::erase_if(activeEffects, [&](const SlowMotionEffect& e) { return e.id == effectId; });
}

void SlowMotionManager::RemoveAllSlowMotionEffects() {
    activeEffects.clear();
}

void SlowMotionManager::RestoreOriginalTime() {
    activeEffects.clear();
    Time::SetTimeScale(originalTimeScale);
    Time::SetFixedDeltaTime(originalFixedDeltaTime);
}

void SlowMotionManager::Update() {
    std::erase_if(activeEffects, [](const SlowMotionEffect& e) { return e.IsExpired(); });
    if (activeEffects.empty()) {
        Time::SetTimeScale(originalTimeScale);
        Time::SetFixedDeltaTime(originalFixedDeltaTime);
        return;
    }
    const SlowMotionEffect* winner = &activeEffects.front();
    for (const auto& e : activeEffects)
        if (e.priority > winner->priority) winner = &e;
    Time::SetTimeScale(winner->timeScale);
    // Scaling the step with the clock keeps the physics rate in real time: 0.2 * 0.02 gives 0.004
    // game seconds, still 0.02 real ones.
    Time::SetFixedDeltaTime(winner->timeScale * originalFixedDeltaTime);
}

void SlowMotionManager::OnDisable() {
    RestoreOriginalTime();
}

void SlowMotionManager::OnApplicationPause(bool paused) {
    if (!paused) return;
    // Going to the background drops the timed effects; persistent ones, the pause included,
    // survive it.
    std::erase_if(activeEffects,
                  [](const SlowMotionEffect& e) { return !e.isPersistent && e.id != kGamePause; });
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::SlowMotionManager) {}
