/*
 * Flies a dart by adding velocity times frame time to its position, after sweeping that same step
 * for portals. A portal that accepts the dart places it at the exit, and the normal step is
 * skipped for that frame. Launch starts each flight with fresh timers, and when the lifetime runs
 * out the dart goes back to its launcher for reuse.
 */
#include "game/Blocks/Dart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Blocks/DartLauncher.h"
#include "game/Blocks/Portal.h"

namespace Korvane::Blocks {

namespace {
// Lower bound for the cooldown in TryTeleport: a request of 0 still gives 0.05 seconds, so an exit
// portal cannot take the dart back at once.
constexpr float kMinPortalCooldown = 0.05f;
}

void Dart::Awake() {
    _collider = GetComponent<engine::BoxCollider>();
    // The portal sweep sees colliders on this layer only; a mask of 0 switches the sweep off.
    _portalLayerMask = engine::LayerMask::GetMask({"Breakable"});
}

void Dart::SetLauncher(DartLauncher* launcher) {
    _launcher = launcher;
}

// Darts are reused, so the timer and portal cooldown of the previous flight are cleared here
// before the object becomes active.
void Dart::Launch(engine::Vector3 velocity, float lifetime) {
    _velocity = velocity;
    _lifetime = lifetime;
    _timer = 0.f;
    _portalCooldownUntil = 0.0;
    gameObject()->SetActive(true);
}

void Dart::Update() {
    const float dt = engine::Time::DeltaTime();
    const engine::Vector3 displacement = _velocity * dt;
    // After a teleport the position is already the exit point; adding the displacement, computed
    // from the old velocity, would push the dart off it.
    if (!TryTeleportThroughPortal(displacement))
        transform()->SetPosition(transform()->Position() + displacement);
    if (rotationSpeed > 0.f) transform()->Rotate(engine::Vector3(0.f, 0.f, rotationSpeed * dt));
    _timer += dt;
    if (_timer >= _lifetime) Recycle();
}

bool Dart::TryTeleportThroughPortal(engine::Vector3 displacement) {
    engine::BoxCollider* box = _collider.Get();
    // The squared limit skips steps shorter than 0.001 units, including a zero step, which has no
    // direction to normalise.
    if (!box || _portalLayerMask == 0 || displacement.SqrMagnitude() < 0.000001f) return false;
    const engine::Bounds b = box->GetBounds();
    // Kept between calls: a dart sweeps every frame it flies.
    thread_local std::vector<engine::RaycastHit> hits;
    engine::Physics::BoxCastAll(transform()->Position(), b.extents, displacement.Normalized(), hits,
                                transform()->Rotation(), displacement.Magnitude(), _portalLayerMask,
                                engine::QueryTriggerInteraction::Collide);
    for (const engine::RaycastHit& h : hits) {
        if (!h.collider) continue;
        // The collider may sit on a child of the portal. A portal that refuses the dart does not
        // end the search, so a later hit can still take it.
        Portal* portal = h.collider->gameObject()->GetComponentInParent<Portal>();
        if (portal && portal->TryTeleportDart(this)) return true;
    }
    return false;
}

bool Dart::TryTeleport(engine::Vector3 targetPosition, float exitRotationZ, float cooldown) {
    const double now = engine::Time::CurrentTimeAsDouble();
    if (now < _portalCooldownUntil) return false;
    transform()->SetPosition(targetPosition);
    // Rotates the current velocity instead of replacing it, so the speed is kept and the angle is
    // relative to the incoming flight.
    _velocity = engine::Quaternion::Euler(0.f, 0.f, exitRotationZ) * _velocity;
    _portalCooldownUntil = now + std::max(cooldown, kMinPortalCooldown);
    return true;
}

// Without a living launcher there is no pool to return to, so the dart just goes inactive.
void Dart::Recycle() {
    if (DartLauncher* l = _launcher.Get())
        l->ReturnDart(this);
    else
        gameObject()->SetActive(false);
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::Dart) {
    t.Field("rotationSpeed", &Korvane::Blocks::Dart::rotationSpeed);
}
