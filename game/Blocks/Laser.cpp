/*
 * Runs a beam through an endless coroutine: a dark wait, warning effects, beam on, beam off.
 * Enabling the component starts that cycle; disabling it ends the cycle and switches everything
 * off. Awake first gathers the end points, effects and sound, then sets up a child box collider
 * that is stretched along the beam at each activation. The collider's handler passes player
 * contacts to the laser, which reports the attack to the hero, and isLaserActive gates that path.
 */
#include "game/Blocks/Laser.h"

#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "game/Characters/Hero.h"
#include "game/Managers/SettingsManager.h"

using Korvane::Characters::Hero;

namespace Korvane::Blocks {

namespace {
// A scene without a settings manager counts as having sound effects on.
bool SoundEffectsOn() {
    SettingsManager* settings = nullptr;
    return !SettingsManager::TryGet(settings) || settings->IsSoundEffectsEnabled();
}
}  // namespace

// ---------------------------------------------------------------- the collider's handler

void LaserColliderHandler::SetLaser(Laser* laserRef) {
    laser = laserRef;
}

// Contacts count only while the beam is on and the other object is tagged Player; a handler whose
// laser is gone ignores them.
void LaserColliderHandler::OnTriggerEnter(engine::Collider* other) {
    Laser* l = laser.Get();
    if (!l || !other || !l->IsLaserActive() || other->gameObject()->tag != "Player") return;
    l->OnPlayerHitByLaser(other);
}

// ---------------------------------------------------------------- the laser

void Laser::Awake() {
    // References that are already set win; the child lookup by name only fills the gaps.
    if (!redLaserStart)
        if (engine::Transform* t = transform()->Find("RedLaserStart")) redLaserStart = t;
    if (!redLaserEnd)
        if (engine::Transform* t = transform()->Find("RedLaserEnd")) redLaserEnd = t;
    if (!redLaserBeam)
        if (engine::Transform* t = transform()->Find("RedLaserBeam"))
            redLaserBeam = t->gameObject()->GetComponent<engine::LineRenderer>();
    startEffects.clear();
    endEffects.clear();
    if (engine::Transform* s = redLaserStart.Get())
        for (engine::ParticleSystem* ps :
             s->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
            startEffects.emplace_back(ps);
    if (engine::Transform* e = redLaserEnd.Get())
        for (engine::ParticleSystem* ps :
             e->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
            endEffects.emplace_back(ps);
    audioSource = GetComponent<engine::AudioSource>();
    if (engine::AudioSource* a = audioSource.Get()) a->SetEnabled(false);
    // Has to come after the end points are resolved, since it does nothing without both.
    SetupCollider();
    SetBeamVisible(false);
    StopAll(startEffects);
    StopAll(endEffects);
}

// Runs its work once: a colliderObject that is already set makes it return early.
void Laser::SetupCollider() {
    if (!redLaserStart || !redLaserEnd || colliderObject) return;
    LaserColliderHandler* handler = nullptr;
    // A child of this name is reused with its own layer and trigger setting; only a missing
    // handler is added.
    if (engine::Transform* existing = transform()->Find("LaserCollider")) {
        colliderObject = existing->gameObject();
        laserCollider = existing->gameObject()->GetComponent<engine::BoxCollider>();
        handler = existing->gameObject()->GetComponent<LaserColliderHandler>();
        if (!handler) handler = existing->gameObject()->AddComponent<LaserColliderHandler>();
    } else {
        engine::GameObject* go = engine::CreateGameObject("LaserCollider", transform());
        go->transform()->SetLocalPosition(engine::Vector3::Zero());
        go->transform()->SetLocalRotation(engine::Quaternion::Identity());
        const int layer = engine::LayerMask::NameToLayer("DeadZone");
        // A negative index leaves the new object on the layer it was created with.
        if (layer >= 0) go->layer = layer;
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        // Kept off until ActivateLaser enables and sizes it.
        box->SetEnabled(false);
        laserCollider = box;
        handler = go->AddComponent<LaserColliderHandler>();
        colliderObject = go;
    }
    handler->SetLaser(this);
}

void Laser::OnEnable() {
    // Removing before adding keeps a single subscription even if one was left over.
    SettingsManager::OnSoundEffectsToggled.Remove(this, &Laser::OnSoundEffectsToggled);
    SettingsManager::OnSoundEffectsToggled.Add(this, &Laser::OnSoundEffectsToggled);
    StartCycle();
}

void Laser::OnDisable() {
    SettingsManager::OnSoundEffectsToggled.Remove(this, &Laser::OnSoundEffectsToggled);
    // The cycle is stopped before the beam is switched off, so the coroutine cannot light it
    // again.
    StopCycle();
    DeactivateLaser();
}

void Laser::StartCycle() {
    // Ends any running cycle first; two loops at once would switch the same beam against each
    // other.
    StopCycle();
    laserCycleCoroutine = StartCoroutine(LaserCycle());
}

void Laser::StopCycle() {
    if (laserCycleCoroutine.IsRunning()) StopCoroutine(laserCycleCoroutine);
    laserCycleCoroutine = {};
    // A cycle cut off during the warning never reaches its own reset, so the flag is cleared here.
    isWarning_ = false;
}

engine::Routine Laser::LaserCycle() {
    for (;;) {
        // intervalTime is the whole dark gap and includes the warning. With 3, 1 and 2 seconds for
        // interval, warning and duration, the beam is dark for 2 s, warns for 1 s and burns for 2
        // s, a period of 5 s. A warningTime above intervalTime would make this wait negative.
        co_await engine::WaitForSeconds(intervalTime - warningTime);
        isWarning_ = true;
        PlayAll(startEffects);
        co_await engine::WaitForSeconds(warningTime);
        isWarning_ = false;
        ActivateLaser();
        co_await engine::WaitForSeconds(laserDuration);
        DeactivateLaser();
    }
}

void Laser::ActivateLaser() {
    // Set before the collider is enabled, because the handler drops contacts while this is false.
    isLaserActive = true;
    StopAll(startEffects);
    PlayAll(endEffects);
    SetBeamVisible(true);
    if (engine::AudioSource* a = audioSource.Get()) {
        a->SetEnabled(true);
        PlayLoop();
    }
    if (engine::BoxCollider* c = laserCollider.Get()) {
        c->SetEnabled(true);
        // Refitted at every activation, so end points that moved while the beam was off are picked
        // up.
        FitCollider();
    }
}

// Can be called when the beam is already off, as OnDisable and ResetState may do.
void Laser::DeactivateLaser() {
    isLaserActive = false;
    StopAll(startEffects);
    StopAll(endEffects);
    SetBeamVisible(false);
    if (engine::AudioSource* a = audioSource.Get()) {
        a->Stop();
        a->SetEnabled(false);
    }
    if (engine::BoxCollider* c = laserCollider.Get()) c->SetEnabled(false);
}

// Reads the setting as each beam starts; changes during a beam arrive through
// OnSoundEffectsToggled.
void Laser::PlayLoop() {
    engine::AudioSource* a = audioSource.Get();
    if (!a || !SoundEffectsOn()) return;
    a->Play();
}

void Laser::OnSoundEffectsToggled(bool enabled) {
    engine::AudioSource* a = audioSource.Get();
    if (!a) return;
    // Switching sound on during a beam starts the loop at once; between beams nothing plays until
    // the next activation.
    if (!enabled) {
        a->Stop();
    } else if (isLaserActive && !a->IsPlaying()) {
        a->Play();
    }
}

void Laser::SetBeamVisible(bool visible) {
    engine::LineRenderer* beam = redLaserBeam.Get();
    if (!beam || !redLaserStart || !redLaserEnd) return;
    beam->SetEnabled(visible);
    if (!visible) return;
    // The end positions are copied when the beam is shown and are not updated while it stays on.
    beam->SetPositionCount(2);
    beam->SetPosition(0, redLaserStart->Position());
    beam->SetPosition(1, redLaserEnd->Position());
}

void Laser::FitCollider() {
    engine::BoxCollider* c = laserCollider.Get();
    if (!c || !redLaserStart || !redLaserEnd) return;
    const engine::Vector3 a = redLaserStart->Position(), b = redLaserEnd->Position();
    engine::Transform* t = c->transform();
    // Centres the box between the ends and turns its z axis along the beam. Ends at (0,0,0) and
    // (4,0,0) give position (2,0,0) and size (0.3, 0.3, 4).
    t->SetPosition((a + b) * 0.5f);
    const engine::Vector3 d = b - a;
    // Coinciding ends give no direction, so the old rotation stays and the length becomes 0.
    if (d.SqrMagnitude() > 0.f) {
        const engine::Vector3 n = d.Normalized();
        // LookRotation needs an up vector that is not parallel to the direction. A beam within
        // about 8 degrees of vertical therefore uses Forward.
        const engine::Vector3 up = std::abs(n.y) > 0.99f ? engine::Vector3::Forward() : engine::Vector3::Up();
        t->SetRotation(engine::Quaternion::LookRotation(n, up));
    }
    c->size = engine::Vector3(kBeamThickness, kBeamThickness, d.Magnitude());
    c->center = engine::Vector3::Zero();
}

void Laser::OnPlayerHitByLaser(engine::Collider* playerCollider) {
    // Repeats the activity check because this method is public and can be called without the
    // handler.
    if (!isLaserActive || !playerCollider) return;
    if (Hero* hero = playerCollider->gameObject()->GetComponent<Hero>()) hero->OnAttackedByEnemy();
}

void Laser::ResetState() {
    StopCycle();
    DeactivateLaser();
    StopAll(startEffects);
    StopAll(endEffects);
    SetBeamVisible(false);
    // Restarts from the dark wait, whatever phase was interrupted. An inactive object is left
    // stopped, and OnEnable starts its cycle later.
    if (gameObject()->ActiveInHierarchy()) StartCycle();
}

void Laser::PlayAll(std::vector<engine::Ref<engine::ParticleSystem>>& effects) {
    // References whose particle system is gone are skipped, here and in StopAll.
    for (auto& e : effects)
        if (engine::ParticleSystem* ps = e.Get()) ps->Play();
}

void Laser::StopAll(std::vector<engine::Ref<engine::ParticleSystem>>& effects) {
    for (auto& e : effects)
        if (engine::ParticleSystem* ps = e.Get()) ps->Stop();
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::LaserColliderHandler) {}

// Lists the end points, beam and timings; the effect lists and audio source are collected by Awake
// instead.
REGISTER_COMPONENT(Korvane::Blocks::Laser) {
    t.Field("redLaserStart", &Korvane::Blocks::Laser::redLaserStart);
    t.Field("redLaserEnd", &Korvane::Blocks::Laser::redLaserEnd);
    t.Field("redLaserBeam", &Korvane::Blocks::Laser::redLaserBeam);
    t.Field("intervalTime", &Korvane::Blocks::Laser::intervalTime);
    t.Field("laserDuration", &Korvane::Blocks::Laser::laserDuration);
    t.Field("warningTime", &Korvane::Blocks::Laser::warningTime);
}
