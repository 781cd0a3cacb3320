/*
 * Stretches a deadly chain between two twin enemies, drawn as a line and backed by a trigger box
 * on a child object. Update moves the line and the end effects, then LateUpdate refits the box and
 * settles any contact its handler has reported. The strike is thus decided late, when a twin
 * killed in the same frame has already shut the chain down. A twin's death switches off line, box,
 * effects and sound, and ResetState brings them back. isChainActive is the shared switch for all
 * of these.
 */
#include "game/Characters/Enemies/LinkedTwins.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/resources/Template.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/SettingsManager.h"

using Korvane::Characters::Hero;
using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

namespace {
// With no settings manager available, sound counts as enabled.
bool SoundEffectsOn() {
    SettingsManager* settings = nullptr;
    return !SettingsManager::TryGet(settings) || settings->IsSoundEffectsEnabled();
}
}  // namespace

// ---------------------------------------------------------------- the box's contact reporter

void LinkedTwinsColliderHandler::Initialize(LinkedTwins* controllerRef) {
    controller = controllerRef;
}

void LinkedTwinsColliderHandler::OnTriggerEnter(engine::Collider* other) {
    LinkedTwins* c = controller.Get();
    // Only records the contact with the chain; whether the hero is struck is decided later in
    // LateUpdate.
    if (!c || !other || other->gameObject()->tag != "Player") return;
    if (Hero* hero = other->gameObject()->GetComponent<Hero>()) c->ReportPlayerTrigger(hero);
}

// ---------------------------------------------------------------- the chain

void LinkedTwins::Start() {
    // Both twins are required. Returning here leaves started_ false, so the update methods do
    // nothing as well.
    if (!twinA || !twinB) {
        GameDebug::LogError("[LinkedTwins] 双子 A 或双子 B 未在 Inspector 中赋值！已禁用脚本。", this);
        SetEnabled(false);
        return;
    }
    FindChests();
    SetupVisuals();
    SetupCollider();
    SetupSound();
    // Removing before adding keeps a single registration even if Start runs again; two would
    // handle each event twice.
    EnemyBase::OnEnemyDeath.Remove(this, &LinkedTwins::OnEnemyDeathHandler);
    EnemyBase::OnEnemyDeath.Add(this, &LinkedTwins::OnEnemyDeathHandler);
    SettingsManager::OnSoundEffectsToggled.Remove(this, &LinkedTwins::OnSoundEffectsToggled);
    SettingsManager::OnSoundEffectsToggled.Add(this, &LinkedTwins::OnSoundEffectsToggled);
    started_ = true;
    if (isChainActive) {
        // Places line and box right away instead of leaving them at their initial shape until the
        // first update.
        DrawChain();
        UpdateCollider();
    }
}

void LinkedTwins::FindChests() {
    // Cleared first, so a twin without a "Chest" child uses the fallback height and not a
    // transform found earlier.
    chestA.Reset();
    chestB.Reset();
    if (EnemyBase* a = twinA.Get())
        if (engine::Transform* t = a->transform()->Find("Chest")) chestA = t;
    if (EnemyBase* b = twinB.Get())
        if (engine::Transform* t = b->transform()->Find("Chest")) chestB = t;
}

void LinkedTwins::SetupVisuals() {
    if (!lineRenderer) lineRenderer = GetComponent<engine::LineRenderer>();
    if (!lineRenderer) lineRenderer = gameObject()->AddComponent<engine::LineRenderer>();
    engine::LineRenderer* line = lineRenderer.Get();
    line->SetWidth(lineWidth, lineWidth);
    // The end points are world positions, so this object's own transform must not be applied to
    // them.
    line->useWorldSpace = true;
    if (lightningMaterial) {
        line->SetSharedMaterial(lightningMaterial);
        line->material();  // the renderer's own copy, gone with it
    } else {
        auto fallback = std::make_shared<engine::Material>();
        fallback->shader = "Sprites/Default";
        fallback->unlit = true;
        line->SetSharedMaterial(std::move(fallback));
        line->material();
        line->SetColors(engine::Color(0, 1, 1, 1), engine::Color(1, 1, 1, 1));
        GameDebug::LogWarning(
            "[LinkedTwins] 未分配闪电材质，已使用默认青色材质垫底。请在 Inspector 中拖拽分配以获得最佳表现！",
            this);
    }
    line->SetPositionCount(2);
}

void LinkedTwins::SetupCollider() {
    // The box gets its own object, because it is moved and rotated along the chain without
    // affecting this component's transform.
    engine::GameObject* holder = engine::CreateGameObject(kHolderName, transform());
    holder->transform()->SetLocalPosition(engine::Vector3::Zero());
    const int layer = engine::LayerMask::NameToLayer("DeadZone");
    // A negative result means the layer is not defined; the holder then keeps the layer it was
    // created with.
    if (layer >= 0) holder->layer = layer;
    auto* box = holder->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    // Depth starts at zero and is set from the distance between the twins in UpdateCollider.
    box->size = engine::Vector3(colliderWidth, colliderWidth, 0.f);
    chainCollider = box;
    holder->AddComponent<LinkedTwinsColliderHandler>()->Initialize(this);
    colliderHolder = holder;
    // A twin may have died before this ran, in which case the new box must not start out active.
    if (!isChainActive) box->SetEnabled(false);
}

void LinkedTwins::SetupSound() {
    engine::GameObject* holder = colliderHolder.Get();
    if (!holder) return;
    auto* src = holder->AddComponent<engine::AudioSource>();
    src->loop = true;
    src->playOnAwake = false;
    src->spatialBlend = 1.f;
    src->minDistance = 2.f;
    src->maxDistance = 20.f;
    loopAudioSource = src;
    AudioManager* audio = nullptr;
    std::shared_ptr<engine::AudioClip> clip;
    float volume = 1.f;
    // If no sound data is found, the source stays without a clip and PlayLoop returns without
    // playing.
    if (AudioManager::TryGet(audio) &&
        audio->GetSoundData(Korvane::Audio::SoundType::LightningChainLoop, clip, volume)) {
        src->clip = std::move(clip);
        src->volume = volume;
    }
    if (isChainActive) PlayLoop();
}

void LinkedTwins::PlayLoop() {
    engine::AudioSource* src = loopAudioSource.Get();
    // Does nothing while the loop is already playing, so repeated calls do not restart it from the
    // beginning.
    if (!src || !src->clip || src->IsPlaying() || !SoundEffectsOn()) return;
    src->Play();
}

void LinkedTwins::OnSoundEffectsToggled(bool enabled) {
    engine::AudioSource* src = loopAudioSource.Get();
    if (!src) return;
    if (!enabled)
        src->Stop();
    else if (isChainActive)
        PlayLoop();
}

void LinkedTwins::Update() {
    if (!started_ || !isChainActive) return;
    // Covers a twin that vanished without a death event reaching this object.
    if (!twinA || !twinB) {
        DisableChain();
        return;
    }
    if (engine::GameObject* e = effectA.Get())
        e->transform()->SetPosition(GetChestPosition(twinA.Get(), chestA.Get()));
    if (engine::GameObject* e = effectB.Get())
        e->transform()->SetPosition(GetChestPosition(twinB.Get(), chestB.Get()));
    DrawChain();
}

void LinkedTwins::DrawChain() {
    engine::LineRenderer* line = lineRenderer.Get();
    if (!line) return;
    line->SetPositionCount(2);
    line->SetPosition(0, GetChestPosition(twinA.Get(), chestA.Get()));
    line->SetPosition(1, GetChestPosition(twinB.Get(), chestB.Get()));
}

void LinkedTwins::LateUpdate() {
    if (!started_ || !isChainActive) return;
    // The box is refitted after Update, so it follows where the twins ended up this frame.
    UpdateCollider();
    if (playerTriggeredThisFrame) {
        Hero* hero = triggeredHero.Get();
        // Both twins must still be active in the scene, or the contact is dropped. Either way it
        // is cleared below, so one report gives at most one strike.
        if (hero && isChainActive && IsEnemyAlive(twinA.Get()) && IsEnemyAlive(twinB.Get()))
            hero->OnAttackedByEnemy();
        playerTriggeredThisFrame = false;
        triggeredHero.Reset();
    }
}

void LinkedTwins::UpdateCollider() {
    EnemyBase* a = twinA.Get();
    EnemyBase* b = twinB.Get();
    engine::GameObject* holder = colliderHolder.Get();
    engine::BoxCollider* box = chainCollider.Get();
    if (!a || !b || !holder || !box) return;
    const engine::Vector3 pa = GetChestPosition(a, chestA.Get());
    const engine::Vector3 pb = GetChestPosition(b, chestB.Get());
    engine::Transform* t = holder->transform();
    // The box is centred on its holder, so the holder sits at the midpoint between the chests.
    t->SetPosition((pa + pb) * 0.5f);
    const engine::Vector3 d = pb - pa;
    // With both chests at the same point there is no direction to face, and the previous rotation
    // is kept.
    if (d.SqrMagnitude() > 0.f) {
        const engine::Vector3 n = d.Normalized();
        // LookRotation needs an up vector that is not parallel to the direction. For a chain
        // within about 8 degrees of vertical, world up nearly is, so forward is used instead.
        const engine::Vector3 up = std::abs(n.y) > 0.99f ? engine::Vector3::Forward() : engine::Vector3::Up();
        t->SetRotation(engine::Quaternion::LookRotation(n, up));
    }
    // The buffer is taken off at both ends, leaving room to touch a twin without touching the
    // chain. With a buffer of 0.5, chests 4 apart give a length of 3; at 0.8 apart the result is
    // -0.2 and becomes 0.
    const float length = d.Magnitude() - 2.f * safeBuffer;
    box->size = engine::Vector3(colliderWidth, colliderWidth, length > 0.f ? length : 0.f);
    box->center = engine::Vector3::Zero();
}

engine::Vector3 LinkedTwins::GetChestPosition(const EnemyBase* twin, const engine::Transform* chest) const {
    if (!twin) return engine::Vector3::Zero();
    if (chest) return chest->Position();
    // Without a chest transform, a point one unit above the twin's origin stands in for it.
    return twin->transform()->Position() + engine::Vector3::Up();
}

bool LinkedTwins::IsEnemyAlive(const EnemyBase* twin) {
    return twin && twin->gameObject()->ActiveInHierarchy();
}

void LinkedTwins::ReportPlayerTrigger(Hero* hero) {
    // Several reports before the next LateUpdate collapse into one; the latest hero is kept.
    triggeredHero = hero;
    playerTriggeredThisFrame = true;
}

void LinkedTwins::OnEnemyDeathHandler(engine::GameObject* deadEnemy) {
    if (!deadEnemy) return;
    const EnemyBase* a = twinA.Get();
    const EnemyBase* b = twinB.Get();
    // Either twin's death is enough to end the chain; deaths of unrelated enemies are ignored.
    if ((a && a->gameObject() == deadEnemy) || (b && b->gameObject() == deadEnemy)) DisableChain();
}

void LinkedTwins::DisableChain() {
    // Cleared first, so a later sound toggle cannot restart the loop and Update no longer redraws
    // the line.
    isChainActive = false;
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(false);
    if (engine::BoxCollider* box = chainCollider.Get()) box->SetEnabled(false);
    DestroyEffects();
    if (engine::AudioSource* src = loopAudioSource.Get())
        if (src->IsPlaying()) src->Stop();
}

void LinkedTwins::DestroyEffects() {
    if (engine::GameObject* e = effectA.Get()) engine::Destroy(e);
    if (engine::GameObject* e = effectB.Get()) engine::Destroy(e);
    // Dropped at once, so Update does not go on moving effects that are being destroyed.
    effectA.Reset();
    effectB.Reset();
}

void LinkedTwins::ResetState() {
    // A contact reported just before the chain went down is still pending, because LateUpdate
    // returns early while it is inactive. Left set, it could strike the hero after the reset.
    playerTriggeredThisFrame = false;
    triggeredHero.Reset();
    isChainActive = true;
    // Must precede the effects below, which are placed at the chest positions.
    FindChests();
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(true);
    if (engine::BoxCollider* box = chainCollider.Get()) box->SetEnabled(true);
    if (endpointEffectPrefab) {
        // Old effects are removed first, so repeated resets do not pile them up.
        DestroyEffects();
        if (EnemyBase* a = twinA.Get())
            effectA = engine::Instantiate(endpointEffectPrefab, GetChestPosition(a, chestA.Get()),
                                          engine::Quaternion::Identity(), a->transform());
        if (EnemyBase* b = twinB.Get())
            effectB = engine::Instantiate(endpointEffectPrefab, GetChestPosition(b, chestB.Get()),
                                          engine::Quaternion::Identity(), b->transform());
    }
    PlayLoop();
}

void LinkedTwins::OnDestroy() {
    // The events are static and outlive this object, so its handlers have to be taken off.
    EnemyBase::OnEnemyDeath.Remove(this, &LinkedTwins::OnEnemyDeathHandler);
    SettingsManager::OnSoundEffectsToggled.Remove(this, &LinkedTwins::OnSoundEffectsToggled);
}

}  // namespace Korvane::Characters::Enemies

// Registers no fields: the handler's controller is set in code through Initialize.
REGISTER_COMPONENT(Korvane::Characters::Enemies::LinkedTwinsColliderHandler) {}

REGISTER_COMPONENT(Korvane::Characters::Enemies::LinkedTwins) {
    using L = Korvane::Characters::Enemies::LinkedTwins;
    t.Field("twinA", &L::twinA);
    t.Field("twinB", &L::twinB);
    t.Field("lineRenderer", &L::lineRenderer);
    t.Field("lightningMaterial", &L::lightningMaterial);
    t.Field("lineWidth", &L::lineWidth);
    t.Field("endpointEffectPrefab", &L::endpointEffectPrefab);
    t.Field("safeBuffer", &L::safeBuffer);
    t.Field("colliderWidth", &L::colliderWidth);
}
