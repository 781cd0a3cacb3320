#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

// A root "A" with a child "B" that has a child "C", and a second root "D".
struct Chain {
    GameObject* a = CreateGameObject("A");
    GameObject* b = CreateGameObject("B", a->transform());
    GameObject* c = CreateGameObject("C", b->transform());
    GameObject* d = CreateGameObject("D");
};

// Which changes must make the grandchild's chain stamp grow (its world pose may have changed).
TEST(TransformStampTest, ChainStampGrowsWithEveryPoseChangeUpTheChain) {
    struct Case {
        const char* what;
        void (*change)(Chain&);
        bool grows;
    } cases[] = {
        {"own local position",
         [](Chain& t) {
             t.c->transform()->SetLocalPosition({1, 0, 0});
         },
         true},
        {"own world position",
         [](Chain& t) {
             t.c->transform()->SetPosition({1, 0, 0});
         },
         true},
        {"own rotation", [](Chain& t) { t.c->transform()->SetRotation(Quaternion::Euler(0, 0, 30)); }, true},
        {"own euler angles",
         [](Chain& t) {
             t.c->transform()->SetLocalEulerAngles({0, 0, 30});
         },
         true},
        {"own scale",
         [](Chain& t) {
             t.c->transform()->SetLocalScale({2, 2, 2});
         },
         true},
        {"rotated in self space",
         [](Chain& t) {
             t.c->transform()->Rotate({0, 0, 10});
         },
         true},
        {"translated",
         [](Chain& t) {
             t.c->transform()->Translate({0, 1, 0});
         },
         true},
        {"parent moved",
         [](Chain& t) {
             t.b->transform()->SetLocalPosition({0, 1, 0});
         },
         true},
        {"grandparent rotated",
         [](Chain& t) {
             t.a->transform()->Rotate({0, 0, 10});
         },
         true},
        {"grandparent scaled",
         [](Chain& t) {
             t.a->transform()->SetLocalScale({3, 1, 1});
         },
         true},
        {"reparented", [](Chain& t) { t.c->transform()->SetParent(t.d->transform(), false); }, true},
        {"parent reparented", [](Chain& t) { t.b->transform()->SetParent(t.d->transform(), true); }, true},
        {"another root moved",
         [](Chain& t) {
             t.d->transform()->SetLocalPosition({5, 0, 0});
         },
         false},
        {"a child of its own moved",
         [](Chain& t) {
             CreateGameObject("E", t.c->transform())->transform()->SetLocalPosition({1, 1, 1});
         },
         false},
        {"renamed", [](Chain& t) { t.a->name = "Other"; }, false},
        {"same local pose written again",
         [](Chain& t) {
             Transform* c = t.c->transform();
             c->SetLocalPosition(c->LocalPosition());
             c->SetLocalRotation(c->LocalRotation());
             c->SetLocalScale(c->LocalScale());
         },
         false},
        {"same world position written again",
         [](Chain& t) { t.c->transform()->SetPosition(t.c->transform()->Position()); }, false},
        {"zero written over minus zero",
         [](Chain& t) {
             t.c->transform()->SetLocalPosition({-0.f, 0, 0});
         },
         true},
    };
    for (const auto& c : cases) {
        Engine engine;
        Chain chain;
        const uint64_t before = chain.c->transform()->ChainStamp();
        const uint64_t latest = Transform::LatestStamp();
        c.change(chain);
        EXPECT_EQ(chain.c->transform()->ChainStamp() > before, c.grows) << c.what;
        if (c.grows) {
            EXPECT_GT(Transform::LatestStamp(), latest) << c.what;
        }
    }
}

}  // namespace
