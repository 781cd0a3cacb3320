/*
 * Reads a scene's hierarchy version before and after single operations: changes to objects,
 * components, parents, order or active state must alter it, while moving, renaming or just running
 * a frame must not. Each table row gets a new engine and a new tree, so no row sees another's
 * effects.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

class Marker : public Component {};

// A root "A" with children "B" and "C", and a second root "D".
struct Tree {
    GameObject* a = CreateGameObject("A");
    GameObject* b = CreateGameObject("B", a->transform());
    GameObject* c = CreateGameObject("C", a->transform());
    GameObject* d = CreateGameObject("D");
};

TEST(HierarchyVersionTest, ChangesWithEveryHierarchyChangeAndNothingElse) {
    struct Case {
        const char* what;
        void (*change)(Tree&, Engine&);
        bool changes;
    } cases[] = {
        {"object created", [](Tree& t, Engine&) { CreateGameObject("E", t.b->transform()); }, true},
        {"object destroyed",
         [](Tree& t, Engine& e) {
             // Destroy only marks the object, so a frame must run to remove it. The last row shows
             // that a frame by itself leaves the version alone.
             Destroy(t.c);
             e.RunFrames(1);
         },
         true},
        {"object destroyed at once", [](Tree& t, Engine&) { DestroyImmediate(t.b); }, true},
        {"component added", [](Tree& t, Engine&) { t.b->AddComponent<Marker>(); }, true},
        {"component removed", [](Tree& t, Engine&) { DestroyImmediate(t.d->AddComponent<Marker>()); }, true},
        {"reparented", [](Tree& t, Engine&) { t.c->transform()->SetParent(t.d->transform()); }, true},
        {"made a root", [](Tree& t, Engine&) { t.b->transform()->SetParent(nullptr); }, true},
        {"sibling order", [](Tree& t, Engine&) { t.c->transform()->SetAsFirstSibling(); }, true},
        {"root order", [](Tree& t, Engine&) { t.d->transform()->SetSiblingIndex(0); }, true},
        {"deactivated", [](Tree& t, Engine&) { t.a->SetActive(false); }, true},
        {"moved", [](Tree& t, Engine&) { t.b->transform()->SetLocalPosition(Vector3(1, 2, 3)); }, false},
        {"renamed", [](Tree& t, Engine&) { t.b->name = "Other"; }, false},
        {"a frame", [](Tree&, Engine& e) { e.RunFrames(1); }, false},
    };
    for (const auto& c : cases) {
        Engine engine;
        Tree tree;
        // Lets work left over from building the tree finish before the version is read.
        engine.RunFrames(1);
        const uint64_t before = engine.GetScene().HierarchyVersion();
        c.change(tree, engine);
        EXPECT_EQ(engine.GetScene().HierarchyVersion() != before, c.changes) << c.what;
    }
}

TEST(HierarchyVersionTest, NoTwoScenesShareAValue) {
    uint64_t first = 0;
    {
        Engine engine;
        first = engine.GetScene().HierarchyVersion();
    }
    Engine engine;  // may reuse the old scene's memory
    // Code that remembers a version can therefore tell a new scene from an old one, even when both
    // had the same address.
    EXPECT_NE(engine.GetScene().HierarchyVersion(), first);
}

}  // namespace
