/*
 * Checks the impulse that ApplyHitForce gives a body by reading its velocity two frames later.
 * Gravity is off, so the velocity comes from the hit alone.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/Utils/PhysicsUtils.h"
#include "tests/game/GameTestSupport.h"

using engine::Vector3;

namespace {
class PhysicsUtilsTest : public korvane_test::GameTest {};
}  // namespace

TEST_F(PhysicsUtilsTest, ImpulseIsTheNormalisedDirectionTimesForce) {
    struct Case {
        Vector3 direction;
        float force, randomness;
        Vector3 expectedVelocity;  // mass 1, no gravity
    };
    // A direction of length 3 with force 5 still gives speed 5, because only its direction counts.
    // A zero direction has nothing to normalise and leaves the body at rest.
    const Case cases[] = {
        {{1, 0, 0}, 8.f, 0.f, {8, 0, 0}},
        {{0, 3, 0}, 5.f, 0.f, {0, 5, 0}},
        {{0, 0, 0}, 5.f, 0.f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto* rb = engine::CreateGameObject("body")->AddComponent<engine::Rigidbody>();
        rb->useGravity = false;
        rb->mass = 1.f;
        PhysicsUtils::ApplyHitForce(rb, c.direction, c.force, c.randomness);
        engine.RunFrames(2);
        EXPECT_TRUE(rb->Velocity() == c.expectedVelocity) << rb->Velocity().ToString();
    }
    PhysicsUtils::ApplyHitForce(nullptr, {1, 0, 0});  // no body: nothing
}

TEST_F(PhysicsUtilsTest, RandomnessKeepsTheImpulseLength) {
    auto* rb = engine::CreateGameObject("body")->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2.f;
    PhysicsUtils::ApplyHitForce(rb, {1, 0, 0}, 20.f, 1.5f);
    engine.RunFrames(2);
    // The random part may turn the impulse but not change its length: 20 / mass 2 = 10.
    EXPECT_NEAR(rb->Velocity().Magnitude(), 10.f, 1e-3f);
}
