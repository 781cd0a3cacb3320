/*
 * Declares the launcher's settings and its two dart lists. Both lists hold Ref handles that turn
 * empty when a dart is destroyed, so code walking them has to test each entry.
 */
#pragma once

// Fires pooled darts at a fixed interval in one of four directions.
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/IResettable.h"

namespace engine {
class Template;
class Transform;
}  // namespace engine

namespace Korvane::Blocks {

class Dart;

class DartLauncher : public engine::Component, public Korvane::Managers::IResettable {
public:
    enum class LaunchDirection { Left = 0, Right = 1, Up = 2, Down = 3 };
    static engine::Vector3 DirectionVector(LaunchDirection d);

    LaunchDirection direction = LaunchDirection::Left;
    engine::Vector3 fireOffset;
    float fireInterval = 2.f;
    float dartSpeed = 2.5f;
    float dartLifetime = 5.f;
    // Seconds added ahead of the first fireInterval, not a replacement for it.
    float initialDelay = 0.f;
    std::shared_ptr<engine::Template> dartPrefab;
    // Number of darts made up front, not a cap: firing with no idle dart makes another.
    int poolSize = 3;

    void ResetState() override;
    void ReturnDart(Dart* dart);
    // Darts made so far, idle ones, ones in flight.
    int DartCount() const { return _made; }
    // Counts handles, so a destroyed dart is included until Fire reaches and drops it.
    int IdleCount() const { return static_cast<int>(_pool.size()); }
    const std::vector<engine::Ref<Dart>>& ActiveDarts() const { return _active; }
    engine::Transform* Container() const { return _container.Get(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool MakeDart();
    void Fire();
    void RestartTimer();

    // Taken from the front and returned at the back, so the dart idle longest flies next.
    std::deque<engine::Ref<Dart>> _pool;
    std::vector<engine::Ref<Dart>> _active;
    engine::Ref<engine::Transform> _container;
    // Runs from a negative value up to zero while the initial delay lasts.
    float _timer = 0.f;
    // Grows with each dart made and is not lowered when one is destroyed.
    int _made = 0;
};

}  // namespace Korvane::Blocks
