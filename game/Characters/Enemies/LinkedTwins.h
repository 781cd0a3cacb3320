#pragma once

// Two ordinary enemies joined by a lightning chain between their chests: a lethal trigger box
// along the chain (harmless near each chest) kills the hero while both twins live; either
// twin's death takes the chain down.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/IResettable.h"

namespace engine {
class AudioSource;
class BoxCollider;
class Collider;
class GameObject;
class LineRenderer;
class Material;
class Template;
class Transform;
}  // namespace engine

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Characters::Enemies {

class EnemyBase;
class LinkedTwins;

// On the chain's box: reports the hero's contacts to the chain.
class LinkedTwinsColliderHandler : public engine::Component {
public:
    engine::Ref<LinkedTwins> controller;
    void Initialize(LinkedTwins* controllerRef);

protected:
    void OnTriggerEnter(engine::Collider* other) override;
};

class LinkedTwins : public engine::Component, public Korvane::Managers::IResettable {
public:
    static constexpr const char* kHolderName = "ChainCollider_Holder";

    engine::Ref<EnemyBase> twinA;
    engine::Ref<EnemyBase> twinB;
    engine::Ref<engine::LineRenderer> lineRenderer;
    std::shared_ptr<engine::Material> lightningMaterial;
    float lineWidth = 0.8f;
    std::shared_ptr<engine::Template> endpointEffectPrefab;
    float safeBuffer = 0.8f;
    float colliderWidth = 0.4f;
    engine::Ref<engine::BoxCollider> chainCollider;
    engine::Ref<engine::GameObject> colliderHolder;
    engine::Ref<engine::Transform> chestA, chestB;
    bool isChainActive = true;
    bool playerTriggeredThisFrame = false;
    engine::Ref<Korvane::Characters::Hero> triggeredHero;
    engine::Ref<engine::GameObject> effectA, effectB;
    engine::Ref<engine::AudioSource> loopAudioSource;

    void ReportPlayerTrigger(Korvane::Characters::Hero* hero);
    void DisableChain();
    void ResetState() override;
    bool IsChainActive() const { return isChainActive; }

    // A twin's chest: its "Chest" child when found, else 1 above it; zero for no twin.
    engine::Vector3 GetChestPosition(const EnemyBase* twin, const engine::Transform* chest) const;
    static bool IsEnemyAlive(const EnemyBase* twin);

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void FindChests();
    void SetupVisuals();
    void SetupCollider();
    void SetupSound();
    void UpdateCollider();
    void DrawChain();
    void PlayLoop();
    void OnEnemyDeathHandler(engine::GameObject* deadEnemy);
    // The loop is a sound effect: it is heard only while the sound-effects switch is on.
    void OnSoundEffectsToggled(bool enabled);
    void DestroyEffects();

    bool started_ = false;
};

}  // namespace Korvane::Characters::Enemies
