/*
 * Fires and tracks a set of tentacles from one origin. ExecuteTentacleAttack sends the main one
 * towards the player and spreads the decorative ones over evenly spaced directions; each tentacle
 * then animates itself. The manager keeps no attack state of its own: whether an attack is still
 * running is read from the tentacles' flags. The tentacles come from the scene's list or, if that
 * is empty on waking, from a search of the children.
 */
#include "game/Weapons/TentacleManager.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Mathf.h"
#include "game/Framework/GameDebug.h"
#include "game/Weapons/Tentacle.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Weapons {

void TentacleManager::Awake() {
    // Remembered for Start, because the first search may fill the list and hide that it was empty.
    searchTentacles_ = decorativeTentacles.empty();
    if (searchTentacles_) FindAllTentacles();
}

void TentacleManager::Start() {
    // Children wake after their parent: the search is made again once all are awake.
    if (searchTentacles_) FindAllTentacles();
}

void TentacleManager::FindAllTentacles() {
    // Cleared so that the second search does not list a tentacle twice. The main tentacle is kept
    // once set, and the first one found wins.
    decorativeTentacles.clear();
    for (Tentacle* t : GetComponentsInChildren<Tentacle>(false)) {
        if (!t->isMainTentacle)
            decorativeTentacles.emplace_back(t);
        else if (!mainTentacle)
            mainTentacle = t;
    }
}

std::vector<engine::Vector3> TentacleManager::GenerateCircularDirections(int directionCount) {
    std::vector<engine::Vector3> dirs;
    if (directionCount <= 0) return dirs;
    // A count of 12 gives steps of 30 degrees: index 0 points right and index 3 straight up. All
    // lie in the X-Y plane.
    const float step = 360.f / static_cast<float>(directionCount);
    for (int i = 0; i < directionCount; ++i) {
        const float a = step * static_cast<float>(i) * engine::Mathf::Deg2Rad;
        dirs.emplace_back(std::cos(a), std::sin(a), 0.f);
    }
    return dirs;
}

void TentacleManager::ExecuteTentacleAttack(bool hasDetectedPlayer, engine::Vector3 playerPosition) {
    engine::Transform* point = tentaclePoint.Get();
    if (!point) {
        GameDebug::LogWarning("TentacleManager: TentaclePoint未设置！", gameObject());
        return;
    }
    // A main tentacle still in its last shot is left to finish it, and the ring fires regardless.
    if (Tentacle* main = mainTentacle.Get(); hasDetectedPlayer && main && !main->IsShooting())
        main->FireMainTentacleToTarget(point->Position(), playerPosition);
    StartCoroutine(FireDecorativeTentacles());
}

engine::Routine TentacleManager::FireDecorativeTentacles() {
    if (decorativeTentacles.empty()) {
        GameDebug::LogWarning("TentacleManager: 没有找到装饰触手！", gameObject());
        co_return;
    }
    engine::Transform* point = tentaclePoint.Get();
    if (!point) co_return;
    const engine::Vector3 origin = point->Position();
    // Tentacles are dealt out in turn, and a busy or missing one still uses up its direction. With
    // 5 tentacles and 12 directions, the sixth direction comes back to tentacle 0, which is
    // already shooting and keeps its first one.
    size_t index = 0;
    for (const engine::Vector3& dir : GenerateCircularDirections(tentacleDirectionCount)) {
        if (index < decorativeTentacles.size()) {
            if (Tentacle* t = decorativeTentacles[index].Get(); t && !t->IsShooting())
                t->FireTentacle(origin, dir);
            ++index;
        }
        if (index >= decorativeTentacles.size()) index = 0;
    }
}

void TentacleManager::ForceStopAllTentacles() {
    StopAllCoroutines();
    // Each tentacle runs its animation as its own coroutine, so stopping the manager's does not
    // reach it.
    if (Tentacle* main = mainTentacle.Get()) main->ForceStop();
    for (auto& ref : decorativeTentacles)
        if (Tentacle* t = ref.Get()) t->ForceStop();
}

bool TentacleManager::HasActiveTentacles() const {
    // A tentacle counts until its retraction has ended; empty references are passed over.
    if (Tentacle* main = mainTentacle.Get(); main && main->IsActive()) return true;
    for (const auto& ref : decorativeTentacles)
        if (Tentacle* t = ref.Get(); t && t->IsActive()) return true;
    return false;
}

engine::Routine TentacleManager::WaitForAllTentaclesComplete() {
    while (HasActiveTentacles()) co_await engine::NextFrame();
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::TentacleManager) {
    using Korvane::Weapons::TentacleManager;
    t.Field("tentaclePoint", &TentacleManager::tentaclePoint);
    t.Field("mainTentacle", &TentacleManager::mainTentacle);
    t.Field("decorativeTentacles", &TentacleManager::decorativeTentacles);
    t.Field("tentacleDirectionCount", &TentacleManager::tentacleDirectionCount);
}
