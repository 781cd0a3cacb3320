/*
 * Fires darts on a timer and recycles them between two lists: idle darts wait in _pool, flying
 * ones are in _active. Awake fills the pool, Fire moves a dart from idle to active, and ReturnDart
 * moves it back when its lifetime ends or the launcher is reset. The pool grows when a shot finds
 * no living idle dart.
 */
#include "game/Blocks/DartLauncher.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "game/Blocks/Dart.h"

namespace Korvane::Blocks {

// Gives a unit vector, so Fire can multiply it by dartSpeed to get the velocity.
engine::Vector3 DartLauncher::DirectionVector(LaunchDirection d) {
    switch (d) {
        case LaunchDirection::Left:
            return {-1.f, 0.f, 0.f};
        case LaunchDirection::Right:
            return {1.f, 0.f, 0.f};
        case LaunchDirection::Up:
            return {0.f, 1.f, 0.f};
        case LaunchDirection::Down:
            return {0.f, -1.f, 0.f};
    }
    return {};
}

void DartLauncher::Awake() {
    // Created before the prefab check because MakeDart refuses to work without a container.
    _container = engine::CreateGameObject("DartPool", transform())->transform();
    if (!dartPrefab) return;
    for (int i = 0; i < poolSize; ++i) MakeDart();
}

// Builds one idle dart and appends it to the pool. A prefab without a Dart component gets one, and
// the launcher link is set here so the dart can find its way back. Returns false, with the pool
// unchanged, if the prefab, container or instance is absent.
bool DartLauncher::MakeDart() {
    if (!dartPrefab || !_container) return false;
    engine::GameObject* go = engine::Instantiate(dartPrefab, _container.Get());
    if (!go) return false;
    go->SetActive(false);
    Dart* dart = go->GetComponent<Dart>();
    if (!dart) dart = go->AddComponent<Dart>();
    dart->SetLauncher(this);
    _pool.emplace_back(dart);
    ++_made;
    return true;
}

void DartLauncher::Start() {
    RestartTimer();
}

void DartLauncher::RestartTimer() {
    // A negative start delays just the first shot: with initialDelay 1 and fireInterval 2 the
    // timer starts at -1, so the first dart leaves after 3 seconds and later ones every 2. A
    // negative delay counts as 0.
    _timer = initialDelay > 0.f ? -initialDelay : 0.f;
}

void DartLauncher::Update() {
    _timer += engine::Time::DeltaTime();
    if (_timer >= fireInterval) {
        Fire();
        // Starts again from zero instead of subtracting the interval, so a long frame gives one
        // shot, not a burst of missed ones.
        _timer = 0.f;
    }
}

void DartLauncher::Fire() {
    if (!dartPrefab) return;
    // Destroyed darts are dropped; an empty pool grows by one.
    while (!_pool.empty() && !_pool.front()) _pool.pop_front();
    // The front is now a living dart or the pool is empty; in the second case MakeDart must add
    // one or the shot is dropped.
    if (_pool.empty() && !MakeDart()) return;
    Dart* dart = _pool.front().Get();
    _pool.pop_front();
    engine::Transform* t = dart->transform();
    t->SetPosition(transform()->Position() + fireOffset);
    engine::Vector3 s = t->LocalScale();
    // The absolute value matters for reused darts: one last fired left has a negative x scale, and
    // a shot in another direction must turn it positive again.
    s.x = direction == LaunchDirection::Left ? -std::abs(s.x) : std::abs(s.x);
    t->SetLocalScale(s);
    // Comes after position and scale because Launch activates the object, which would otherwise
    // appear where its last flight ended.
    dart->Launch(DirectionVector(direction) * dartSpeed, dartLifetime);
    _active.emplace_back(dart);
}

// Call once per flight: the dart is appended without checking whether it is already idle. The same
// pass over _active also drops handles whose darts were destroyed.
void DartLauncher::ReturnDart(Dart* dart) {
    if (!dart) return;
    dart->gameObject()->SetActive(false);
    if (_container) dart->transform()->SetParent(_container.Get(), true);
    _active.erase(std::remove_if(_active.begin(), _active.end(),
                                 [dart](const engine::Ref<Dart>& d) { return !d || d.Get() == dart; }),
                  _active.end());
    _pool.emplace_back(dart);
}

void DartLauncher::ResetState() {
    // Newest first.
    while (!_active.empty()) {
        // Reads the back anew each round because ReturnDart erases from _active, which would
        // invalidate an iterator. Each round shortens the list, so the loop ends.
        Dart* d = _active.back().Get();
        if (!d) {
            _active.pop_back();
            continue;
        }
        ReturnDart(d);
    }
    // The initial delay applies again after a reset, just as it does after Start.
    RestartTimer();
}

}  // namespace Korvane::Blocks

REGISTER_ENUM(Korvane::Blocks::DartLauncher::LaunchDirection,
              {"Left", Korvane::Blocks::DartLauncher::LaunchDirection::Left},
              {"Right", Korvane::Blocks::DartLauncher::LaunchDirection::Right},
              {"Up", Korvane::Blocks::DartLauncher::LaunchDirection::Up},
              {"Down", Korvane::Blocks::DartLauncher::LaunchDirection::Down});

REGISTER_COMPONENT(Korvane::Blocks::DartLauncher) {
    t.Field("direction", &Korvane::Blocks::DartLauncher::direction);
    t.Field("fireOffset", &Korvane::Blocks::DartLauncher::fireOffset);
    t.Field("fireInterval", &Korvane::Blocks::DartLauncher::fireInterval);
    t.Field("dartSpeed", &Korvane::Blocks::DartLauncher::dartSpeed);
    t.Field("dartLifetime", &Korvane::Blocks::DartLauncher::dartLifetime);
    t.Field("initialDelay", &Korvane::Blocks::DartLauncher::initialDelay);
    t.Field("dartPrefab", &Korvane::Blocks::DartLauncher::dartPrefab);
    t.Field("poolSize", &Korvane::Blocks::DartLauncher::poolSize);
}
