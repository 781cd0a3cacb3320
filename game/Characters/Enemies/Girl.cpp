/*
 * Runs the rescue that ends a level: the hero's first contact during play starts a coroutine that
 * moves him down, waits for him to land, plays one dance on both characters and triggers victory.
 * A flag set on that contact keeps the sequence from starting twice.
 */
#include "game/Characters/Enemies/Girl.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Blocks/BreakableBox.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"

using Korvane::Characters::Hero;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;

namespace Korvane::Characters::Enemies {

void Girl::Awake() {
    // The hero enters her instead of bouncing off.
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->isTrigger = true;
}

void Girl::InitializeStrategies() {
    UseStrategies<NoAttackDetectionStrategy, StaticMovementStrategy>();
}

void Girl::AssignRescueCage(Korvane::Blocks::BreakableBox* cage) {
    rescueCage = cage;
}

void Girl::OnTriggerEnter(engine::Collider* other) {
    GameStateManager* gsm = nullptr;
    if (!GameStateManager::TryGet(gsm) || gsm->CurrentGameState() != GameStateManager::GameState::Playing)
        return;
    if (!other) return;
    Hero* hero = other->gameObject()->GetComponent<Hero>();
    if (!hero || rescueSequenceStarted) return;
    // Set before the coroutine starts, so another contact during its waits cannot begin a second
    // rescue.
    rescueSequenceStarted = true;
    LevelManager* lm = nullptr;
    if (LevelManager::TryGet(lm)) lm->StopSpecialCountdownIfAny();
    // The hero is passed as a Ref and fetched again after the waits, because he may be gone by
    // then; the sequence still goes on to victory without him.
    StartCoroutine(RescueSequence(engine::Ref<Hero>(hero)));
}

engine::Routine Girl::RescueSequence(engine::Ref<Hero> hero) {
    co_await engine::NextFrame();
    if (Hero* h = hero.Get()) h->PerformMoveForTutorial(engine::Vector3::Down());
    // Gives the move a frame to start. Otherwise isMoving could still be false and the loop below
    // would end at once.
    co_await engine::NextFrame();
    float left = kLandingWaitSeconds;
    // The wait is bounded: at 0.02 s a frame, 3 s allow about 150 passes. Landing or losing the
    // hero ends it sooner.
    while (left > 0.f) {
        Hero* h = hero.Get();
        if (!h || !h->isMoving) break;
        left -= engine::Time::DeltaTime();
        co_await engine::NextFrame();
    }
    co_await engine::WaitForSeconds(kDanceDelaySeconds);
    // Drawn once and used for both animators, so the two perform the same dance.
    const char* dance = DanceAnimations[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int>(DanceAnimations.size())))];
    if (engine::Animator* own = GetComponentInChildren<engine::Animator>(true)) own->CrossFade(dance, 0.f);
    if (Hero* h = hero.Get()) {
        engine::Animator* anim = h->GetComponent<engine::Animator>();
        if (!anim) anim = h->GetComponentInChildren<engine::Animator>(true);
        if (anim) anim->CrossFade(dance, 0.f);
    }
    GameStateManager* gsm = nullptr;
    // Progress is reported as 100 before victory is triggered.
    if (GameStateManager::TryGet(gsm)) {
        gsm->ReportSpecialLevelProgress(100);
        gsm->TriggerVictory();
    }
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::Girl) {
    using Korvane::Characters::Enemies::Girl;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("rescueCage", &Girl::rescueCage);
}
