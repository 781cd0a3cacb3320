#include <gtest/gtest.h>

#include <vector>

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

// A watched transform is reported once per batch of changes, under its own key only, and never
// after it is gone or its key is released; writing the same bits again reports nothing.
TEST(TransformStampTest, WatchedTransformsAreReportedOnceAfterAChange) {
    Engine engine;
    Chain chain;
    const uint32_t key = Transform::NewWatchKey(), other = Transform::NewWatchKey();
    Transform* b = chain.b->transform();
    Transform* c = chain.c->transform();
    Transform* d = chain.d->transform();
    b->Watch(key, 1);
    c->Watch(key, 2);
    d->Watch(other, 3);
    const auto taken = [](uint32_t k) {
        std::vector<uint32_t> out;
        Transform::TakeNoted(k, [&out](Transform* t) { out.push_back(t->WatchIndex()); });
        return out;
    };
    taken(key);
    taken(other);

    c->SetLocalPosition({1, 0, 0});
    c->SetLocalScale({2, 2, 2});
    b->SetLocalPosition(b->LocalPosition());  // the same bits
    d->SetLocalPosition({0, 1, 0});
    chain.a->transform()->SetLocalPosition({5, 0, 0});  // not watched
    EXPECT_EQ(taken(key), std::vector<uint32_t>{2});
    EXPECT_TRUE(taken(key).empty());
    EXPECT_EQ(taken(other), std::vector<uint32_t>{3});

    c->NoteChange();  // what a component on the object reports
    b->SetParent(chain.d->transform());
    EXPECT_EQ(taken(key), (std::vector<uint32_t>{2, 1}));

    // Gone before it was taken: no dangling report.
    c->SetLocalPosition({3, 0, 0});
    DestroyImmediate(chain.c);
    EXPECT_TRUE(taken(key).empty());

    // A released key's transforms are reported to no one, then no longer watched.
    Transform::ReleaseWatchKey(other);
    d->SetLocalPosition({0, 2, 0});
    EXPECT_TRUE(taken(key).empty());
    EXPECT_EQ(d->WatchKey(), 0u);
    Transform::ReleaseWatchKey(key);
}

}  // namespace
