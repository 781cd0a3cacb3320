/*
 * Gives enemy tests a clean scene and lets them build enemies and heroes in code, without template
 * files. SetUp clears manager state that could outlast a test and turns gravity off, so bodies
 * stay where they are put until something moves them. MakeEnemy and MakeHero assemble their
 * objects while inactive and activate them last, so activation meets the finished hierarchy.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/EnemyProperties/AttackZone.h"
#include "game/Characters/Hero.h"
#include "game/Managers/EnemyPoolManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Panels/InGamePanel.h"
#include "tests/game/GameTestSupport.h"

namespace korvane_test {

// A scene with the singletons reset, and builders for an enemy and a hero made in code.
class EnemyTest : public GameTest {
protected:
    using EnemyBase = Korvane::Characters::Enemies::EnemyBase;
    using Hero = Korvane::Characters::Hero;

    void SetUp() override {
        GameTest::SetUp();
        // The managers are reached through static members, so state left by one test in the same
        // process would otherwise reach the next.
        Korvane::Managers::PlayerControlAggregator::ResetForTesting();
        Korvane::Managers::GameStateManager::ResetForTesting();
        Korvane::Managers::SlowMotionManager::ResetForTesting();
        Korvane::Managers::EnemyPoolManager::ResetForTesting();
        InGamePanel::ResetForTesting();
        // Enemies share this static reference, which could still point to the hero of an earlier
        // scene.
        EnemyBase::cachedHeroReference.Reset();
        // A derived fixture that needs falling bodies must set gravity again after calling this
        // SetUp.
        engine::Physics::SetGravity(engine::Vector3::Zero());
    }

    // An enemy of type T at `x`: body, own collider, "Chest", one ragdoll part and an attack zone.
    template <typename T>
    T* MakeEnemy(const std::string& name, float x, bool withZone = true) {
        engine::GameObject* go = engine::CreateGameObject(name);
        // Kept inactive so that T wakes with its collider, ragdoll part and zone already there.
        go->SetActive(false);
        go->tag = "Enemy";
        go->transform()->SetPosition({x, 0.f, 0.f});
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        // Keeps the body in the XY plane and upright when something runs into it.
        body->constraints =
            engine::RigidbodyConstraints::FreezePositionZ | engine::RigidbodyConstraints::FreezeRotation;
        go->AddComponent<engine::BoxCollider>()->size = {0.5f, 1.f, 0.5f};
        engine::CreateGameObject("Chest", go->transform());
        engine::GameObject* part = engine::CreateGameObject("Arm", go->transform());
        part->AddComponent<engine::Rigidbody>()->useGravity = false;
        part->AddComponent<engine::SphereCollider>()->radius = 0.1f;
        if (withZone) {
            engine::GameObject* zone = engine::CreateGameObject("AttackZone", go->transform());
            // The zone reaches 0.75 either side of the enemy and the body 0.25, which leaves a
            // band between them where a hero can be in attack range without touching the body.
            zone->AddComponent<engine::BoxCollider>()->size = {1.5f, 1.f, 1.f};
            zone->AddComponent<Korvane::Characters::Enemies::AttackZone>();
        }
        T* enemy = go->AddComponent<T>();
        go->SetActive(true);
        return enemy;
    }

    // The hero tagged "Player" at `x`, with the screens' permission given.
    Hero* MakeHero(float x) {
        engine::GameObject* go = engine::CreateGameObject("Hero");
        go->SetActive(false);
        go->tag = "Player";
        go->transform()->SetPosition({x, 0.f, 0.f});
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = {0.4f, 0.6f, 0.4f};
        box->center = Hero::centerOffset;
        Hero* hero = go->AddComponent<Hero>();
        go->SetActive(true);
        Korvane::Managers::PlayerControlAggregator::Instance()->SetAllowFromUI(true);
        return hero;
    }
};

}  // namespace korvane_test
