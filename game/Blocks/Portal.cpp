/*
 * Sends heroes and darts that touch this portal's trigger to its target portal. A dart is handed
 * over at once through its own TryTeleport, while a hero goes through a coroutine that marks it as
 * teleporting, pans the camera to the exit and then places it there. For heroes the entry stamps
 * lastTeleportTime on both portals, which keeps an arrival inside the exit's trigger from starting
 * a trip back.
 */
#include "game/Blocks/Portal.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/Dart.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraManager.h"

using Korvane::Characters::Hero;
using Korvane::Managers::CameraFollowMode;
using Korvane::Managers::CameraManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Blocks {

namespace {
constexpr float kPortalPitch = 1.5f;

// Stays silent when there is no audio manager.
void PlayPitched(Korvane::Audio::SoundType type) {
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySoundWithPitch(type, kPortalPitch);
}
}  // namespace

void Portal::Start() {
    if (!m_BoxCollider) m_BoxCollider = GetComponent<engine::BoxCollider>();
    // A collider is added only when none was assigned or found. The trigger flag is then forced
    // on, as OnTriggerEnter depends on it.
    if (!m_BoxCollider) m_BoxCollider = gameObject()->AddComponent<engine::BoxCollider>();
    m_BoxCollider->isTrigger = true;
    if (engine::ParticleSystem* ps = portalEffect.Get(); ps && !ps->IsPlaying()) ps->Play();
}

engine::Vector3 Portal::ArrivalPoint() const {
    if (const engine::Transform* s = spawnPoint.Get()) return s->Position();
    return transform()->Position();
}

float Portal::ExitRotationZ() const {
    return transform()->EulerAngles().z;
}

void Portal::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    engine::GameObject* go = other->gameObject();
    if (Hero* hero = go->GetComponent<Hero>()) {
        // The cooldown here holds for heroes only. The initial stamp of -999 lets the first entry
        // through.
        if (engine::Time::CurrentTime() - lastTeleportTime >= cooldown)
            StartCoroutine(TeleportSequence(engine::Ref<Hero>(hero)));
        return;
    }
    if (Dart* dart = go->GetComponent<Dart>()) TryTeleportDart(dart);
}

bool Portal::TryTeleportDart(Dart* dart) {
    Portal* exit = targetPortal.Get();
    if (!dart || !exit) return false;
    // Darts leave lastTeleportTime alone; the exit's cooldown goes to the dart, whose answer is
    // returned.
    return dart->TryTeleport(exit->ArrivalPoint(), exit->ExitRotationZ(), exit->cooldown);
}

engine::Routine Portal::TeleportSequence(engine::Ref<Hero> heroRef) {
    Portal* exit = targetPortal.Get();
    // Checked before any stamp or hero state changes, so an unlinked portal uses up no cooldown
    // and leaves the hero free.
    if (!exit) {
        GameDebug::LogWarning("[" + gameObject()->name + "] 传送门没有设置 TargetPortal！", gameObject());
        co_return;
    }
    const float now = engine::Time::CurrentTime();
    lastTeleportTime = now;
    // The exit's stamp lies in the future to cover the pan. Entering at 10 s with a 0.8 s pan and
    // 1 s cooldowns reopens the entry at 11 s and the exit at 11.8 s.
    exit->lastTeleportTime = now + cameraPanDuration;
    if (Hero* hero = heroRef.Get()) hero->SetTeleportState(true);
    PlayPitched(Korvane::Audio::SoundType::PortalEnter);
    // Fixed before the pan, so camera and hero use the same point even if the exit moves
    // meanwhile.
    const engine::Vector3 arrival = exit->ArrivalPoint();
    CameraManager* cm = nullptr;
    if (CameraManager::TryGet(cm)) {
        const engine::Vector3 cam = cm->transform()->Position();
        engine::Vector3 goal = arrival;
        // Axes the camera does not follow keep their value. In Horizontal mode, a camera at
        // (0,5,-10) and an arrival at (20,3,0) give the goal (20,5,-10).
        switch (cm->CurrentFollowMode()) {
            case CameraFollowMode::Omnidirectional:
                goal = {arrival.x, arrival.y, cam.z};
                break;
            case CameraFollowMode::Horizontal:
                goal = {arrival.x, cam.y, cam.z};
                break;
            case CameraFollowMode::Vertical:
                goal = {cam.x, arrival.y, cam.z};
                break;
        }
        engine::Coroutine pan = cm->SmoothMoveToPosition(goal, cameraPanDuration, false);
        co_await pan;
    } else {
        co_await engine::NextFrame{};
    }
    // Fetched again after the wait, during which the hero may have been destroyed.
    Hero* hero = heroRef.Get();
    if (!hero) co_return;
    hero->transform()->SetPosition(arrival);
    // The physics body is moved too, so it agrees with the transform.
    if (engine::Rigidbody* rb = hero->GetComponent<engine::Rigidbody>()) rb->SetPosition(arrival);
    hero->SetTeleportState(false);
    PlayPitched(Korvane::Audio::SoundType::PortalExit);
    // The target is also looked up again, as it may have gone during the pan.
    if (Portal* out = targetPortal.Get()) hero->RecalculateTargetPositionAfterTeleport(out->ExitRotationZ());
    if (engine::ParticleSystem* ps = teleportEffect.Get()) ps->Play();
    if (Portal* out = targetPortal.Get())
        if (engine::ParticleSystem* ps = out->teleportEffect.Get()) ps->Play();
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::Portal) {
    t.Field("targetPortal", &Korvane::Blocks::Portal::targetPortal);
    t.Field("spawnPoint", &Korvane::Blocks::Portal::spawnPoint);
    t.Field("cooldown", &Korvane::Blocks::Portal::cooldown);
    t.Field("portalEffect", &Korvane::Blocks::Portal::portalEffect);
    t.Field("teleportEffect", &Korvane::Blocks::Portal::teleportEffect);
    t.Field("cameraPanDuration", &Korvane::Blocks::Portal::cameraPanDuration);
}
