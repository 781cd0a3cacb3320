/*
 * Sets up small physics scenes and counts the contact callbacks they cause. A test builds objects
 * with Box and Ball, gives some of them a rigid body through Body, adds a Recorder where callbacks
 * matter, and then advances time with Steps. The engine is a fixture member, so each test starts
 * with a new one.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

// Counts the contact callbacks its object receives.
class Recorder : public Component {
public:
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
    // Enters and exits in the order they arrived, as a prefix and the other object's name. Stays
    // are left out, so the log does not grow with the number of steps.
    std::vector<std::string> log;
    Collision lastEnter;
    void OnTriggerEnter(Collider* o) override {
        ++triggerEnter, log.push_back("TE:" + o->gameObject()->name);
    }
    void OnTriggerStay(Collider*) override { ++triggerStay; }
    void OnTriggerExit(Collider* o) override { ++triggerExit, log.push_back("TX:" + o->gameObject()->name); }
    void OnCollisionEnter(const Collision& c) override {
        ++collisionEnter;
        lastEnter = c;
        log.push_back("CE:" + c.gameObject->name);
    }
    void OnCollisionStay(const Collision&) override { ++collisionStay; }
    void OnCollisionExit(const Collision& c) override {
        ++collisionExit;
        log.push_back("CX:" + c.gameObject->name);
    }
};

// One frame is exactly one physics step of 0.02 s.
class PhysicsTest : public ::testing::Test {
protected:
    Engine engine{Engine::Options{0.02}};

    // size is the full edge length, so the default box reaches 0.5 from pos on each axis.
    GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size = Vector3::One(),
                    bool trigger = false, int layer = 0) {
        GameObject* g = CreateGameObject(name);
        g->layer = layer;
        g->transform()->SetPosition(pos);
        auto* c = g->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return g;
    }
    GameObject* Ball(const std::string& name, const Vector3& pos, float radius = 0.5f, bool trigger = false) {
        GameObject* g = CreateGameObject(name);
        g->transform()->SetPosition(pos);
        auto* c = g->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        return g;
    }
    // An object that never gets this has a collider but no rigid body, which is how the tests make
    // floors, walls and zones.
    static Rigidbody* Body(GameObject* g, bool kinematic = false, bool gravity = true) {
        auto* r = g->AddComponent<Rigidbody>();
        r->isKinematic = kinematic;
        r->useGravity = gravity;
        return r;
    }
    void Steps(int n) { engine.RunFrames(n); }
};

}  // namespace physics_test
