/*
 * Loads templates from JSON fixtures, builds live object trees from them with Instantiate, and
 * compares the trees with what the fixtures describe. The same function also clones a live tree,
 * and both routes must point references inside the tree at the new copy. Resources keeps a root
 * directory and a cache, and Mover keeps a static log pointer, so this state outlives a single
 * test and the fixture sets or clears it around each one. Tests that write their own JSON must
 * change the root before they load. The wake log shows in which order components came alive, and
 * the scene's object count shows that refused builds leave nothing behind.
 */
#include "engine/resources/Template.h"

#include <gtest/gtest.h>

#include "TestTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

using namespace engine;
using restest::Mover;

namespace {

// SetUp points the root at the shared fixtures again for each test, because some tests move it to
// a temporary directory. The Engine is a member, so it exists before SetUp runs and is destroyed
// only after TearDown.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(restest::FixtureDir()); }
    void TearDown() override {
        // The logs are local vectors in the test bodies and are gone by now. The engine is torn
        // down later, so the static pointer must not still refer to one of them.
        Mover::awakeLog = nullptr;
        // Without this, a name loaded in one test could be answered from the cache in the next,
        // even though the root directory has changed.
        Resources::ClearCache();
    }
    Engine engine;
};

// Looks up the Mover at a slash-separated path below root, where "." means the root itself. It
// gives null when the path does not exist or the object has no Mover, so callers that dereference
// the result directly rely on the fixture having both.
Mover* MoverAt(GameObject* root, const std::string& path) {
    Transform* t = path == "." ? root->transform() : root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<Mover>() : nullptr;
}

TEST_F(TemplateTest, NestedTemplatesOverridesAndReferencesPointIntoTheirOwnInstance) {
    auto level = Resources::Load<Template>("Level");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->name, "Level");
    // The root, two nested enemies of five objects each (Enemy, Body, Eye, Spark, Core) and the
    // Panel make 12. Nested templates are counted in full, not as one object each.
    EXPECT_EQ(level->ObjectCount(), 1u + 2u * 5u + 1u);

    GameObject* parent = CreateGameObject("Holder");
    GameObject* a = Instantiate(level, parent->transform());
    // The second instance has no parent, so the loop below covers both a parented and a top-level
    // root. Two instances are needed to notice a reference in one that points into the other.
    GameObject* b = Instantiate(level);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->transform()->Parent(), parent->transform());
    EXPECT_EQ(a->name, "Level1");

    for (GameObject* inst : {a, b}) {
        Transform* root = inst->transform();
        // Tree: names, sibling order, pose, tag and layer from the nested file, overrides.
        ASSERT_EQ(root->ChildCount(), 3);
        EXPECT_EQ(root->GetChild(0)->gameObject()->name, "First");
        EXPECT_EQ(root->GetChild(1)->gameObject()->name, "Second");
        EXPECT_EQ(root->GetChild(2)->gameObject()->name, "Panel");
        EXPECT_EQ(root->GetChild(0)->LocalPosition(), Vector3(-2, 0, 0));
        EXPECT_EQ(root->Find("First/Body")->LocalPosition(), Vector3(0, 1, 0));
        EXPECT_EQ(root->GetChild(1)->gameObject()->tag, "Enemy");
        EXPECT_EQ(root->GetChild(1)->gameObject()->layer, 9);
        EXPECT_FALSE(root->Find("First/Body/Eye")->gameObject()->ActiveSelf());
        // Eye is inactive in a plain Enemy, as the creation-order test shows, so only the Second
        // copy changes it. First must stay unaffected, although both copies come from the same
        // nested template.
        EXPECT_TRUE(root->Find("Second/Body/Eye")->gameObject()->ActiveSelf());
        EXPECT_EQ(MoverAt(inst, "First")->label, "enemy");
        EXPECT_EQ(MoverAt(inst, "Second")->label, "second");
        EXPECT_EQ(MoverAt(inst, "First/Body/Spark")->speed, 2.f);
        EXPECT_EQ(MoverAt(inst, "First/Body/Spark/Core")->speed, 9.f);

        // Every reference points into this instance.
        Mover* top = MoverAt(inst, ".");
        // These comparisons are by pointer, not by name. The two instances hold objects with equal
        // names, so only identity shows that a reference stays within its own tree.
        EXPECT_EQ(top->target.Get(), root->Find("Second/Body")->gameObject());
        EXPECT_EQ(MoverAt(inst, "Second")->target.Get(), root->Find("First")->gameObject());
        EXPECT_EQ(MoverAt(inst, "First")->buddy.Get(), MoverAt(inst, "First/Body"));
        EXPECT_EQ(MoverAt(inst, "First/Body")->target.Get(), root->Find("First")->gameObject());
        EXPECT_EQ(MoverAt(inst, "First/Body")->anchor.Get(), root->Find("First/Body/Eye"));
        EXPECT_EQ(MoverAt(inst, "Second/Body/Spark/Core")->target.Get(),
                  root->Find("Second/Body/Spark")->gameObject());
        EXPECT_EQ(MoverAt(inst, "Second/Body/Spark/Core")->buddy.Get(), MoverAt(inst, "Second/Body/Spark"));
        EXPECT_EQ(MoverAt(inst, "Second/Body/Spark/Core")->anchor.Get(), root->Find("Second/Body"));

        // Plain values, lists and records.
        EXPECT_EQ(top->kind, restest::Kind::Fast);
        EXPECT_EQ(top->small, -5);
        EXPECT_EQ(top->tint, Color(1, 0.5f, 0, 1));
        EXPECT_EQ(top->ids, (std::vector<int>{3, 1, 2}));
        ASSERT_EQ(top->path.size(), 2u);
        EXPECT_EQ(top->path[0].at, Vector2(1, 2));
        EXPECT_EQ(top->path[0].wait, 0.5f);
        EXPECT_EQ(top->path[1].at, Vector2(3, 4));

        // A per-object transform type with its fields; a disabled component.
        auto* rect = dynamic_cast<restest::TestRect*>(root->Find("Panel"));
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->size, Vector2(100, 40));
        EXPECT_EQ(rect->LocalScale(), Vector3(2, 2, 1));
        EXPECT_EQ(rect->LocalPosition(), Vector3(0, 0, 5));
        Mover* panel = MoverAt(inst, "Panel");
        // The anchor must be the TestRect itself. A reference resolved to some other transform
        // before the object got its special type would fail here.
        EXPECT_EQ(panel->anchor.Get(), rect);
        EXPECT_FALSE(panel->Enabled());
        EXPECT_EQ(panel->enables, 0);
    }
    // Assets are shared between instances and with the cache.
    EXPECT_EQ(MoverAt(a, ".")->sprite, MoverAt(b, ".")->sprite);
    EXPECT_EQ(MoverAt(a, ".")->sprite->text, "dot");
    // Pointer equality: the template held in the field is the same object that the cache returns
    // for that path, not a second load of the file.
    EXPECT_EQ(MoverAt(a, ".")->spawn, Resources::Load<Template>("parts/Spark"));
}

TEST_F(TemplateTest, CreationStepsRunParentsFirstAfterEveryReferenceIsSet) {
    auto enemy = Resources::Load<Template>("Enemy");
    ASSERT_TRUE(enemy);
    std::vector<std::string> log;
    Mover::awakeLog = &log;
    // This overload takes a pose in place of a parent. The root ends up at (5, 6, 0), whatever
    // position the template gives it.
    GameObject* e = Instantiate(enemy, Vector3(5, 6, 0), Quaternion::Identity());
    ASSERT_TRUE(e);
    // The inactive Eye has not woken; everything else did, parents first, before the call returned.
    EXPECT_EQ(log, (std::vector<std::string>{"Enemy", "Body", "Spark", "Core"}));
    EXPECT_TRUE(MoverAt(e, "Body")->targetSetAtAwake);
    // Core wakes last and Body second, yet both must find their target already set. References are
    // therefore filled in for the whole tree before the first component wakes.
    EXPECT_TRUE(MoverAt(e, "Body/Spark/Core")->targetSetAtAwake);
    EXPECT_EQ(e->transform()->Position(), Vector3(5, 6, 0));
    // Activation wakes the component during the call itself, as the log is read without running a
    // frame.
    e->transform()->Find("Body/Eye")->gameObject()->SetActive(true);
    EXPECT_EQ(log.back(), "Eye");
}

TEST_F(TemplateTest, InactiveRootDefersCreationToActivation) {
    restest::TempDir dir;
    // The root has neither a name nor active children, only a Mover. An inactive root means that
    // nothing in the tree may wake while it is being built.
    dir.Write("Off.json", R"({"objects": [{"active": false, "components": [{"type": "Mover"}]}]})");
    Resources::SetRoot(dir.Path());
    std::vector<std::string> log;
    Mover::awakeLog = &log;
    GameObject* g = Instantiate(Resources::Load<Template>("Off"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, "Off");  // a root without a name is named after the template
    EXPECT_FALSE(g->ActiveSelf());
    EXPECT_TRUE(log.empty());
    g->SetActive(true);
    EXPECT_EQ(log, std::vector<std::string>{"Off"});
}

TEST_F(TemplateTest, FailureWhileBuildingLeavesNothingBehind) {
    restest::TempDir dir;
    // The Mover on object 0 comes before the Thrower on its child, so part of the tree can already
    // exist when the constructor fails. "parent": 0 is an index into the objects list.
    dir.Write("T.json", R"({"objects": [{"components": [{"type": "Mover"}]},
                                        {"name": "C", "parent": 0, "components": [{"type": "Thrower"}]}]})");
    Resources::SetRoot(dir.Path());
    auto t = Resources::Load<Template>("T");
    ASSERT_TRUE(t);
    std::vector<std::string> log;
    Mover::awakeLog = &log;
    const size_t before = Scene::Active()->ObjectCount();
    restest::Thrower::fail = true;
    LogCapture capture;
    GameObject* g = Instantiate(t);
    // The flag is static, so it has to be cleared before the last Instantiate here and for tests
    // that run later.
    restest::Thrower::fail = false;
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(Scene::Active()->ObjectCount(), before);
    EXPECT_TRUE(log.empty());  // nothing woke
    EXPECT_TRUE(capture.Contains(LogType::Error, "constructor failed"));
    // The failure belongs to that one build. The loaded template stays usable and gives a full
    // instance on the next call.
    EXPECT_TRUE(Instantiate(t));
}

TEST_F(TemplateTest, CloneOfLiveTreeRemapsInternalReferences) {
    GameObject* outside = CreateGameObject("Outside");
    GameObject* orig = CreateGameObject("Orig");
    GameObject* child = CreateGameObject("Child", orig->transform());
    GameObject* hidden = CreateGameObject("Hidden", child->transform());
    hidden->SetActive(false);
    orig->tag = "Pool";
    auto* m = orig->AddComponent<Mover>();
    m->speed = 4;
    m->ids = {7, 8};
    m->target = child;
    m->anchor = hidden->transform();
    m->sprite = std::make_shared<restest::TestSprite>();
    auto* cm = child->AddComponent<Mover>();
    cm->target = outside;
    cm->buddy = m;
    cm->SetEnabled(false);
    // With the original inactive, its copy starts inactive too. That keeps the copy asleep until
    // the end of the test, where its wake order can be logged.
    orig->SetActive(false);

    GameObject* holder = CreateGameObject("Holder");
    const size_t before = Scene::Active()->ObjectCount();
    GameObject* copy = Instantiate(orig, holder->transform());
    ASSERT_TRUE(copy);
    // Orig, Child and Hidden make three. The count was taken after the holder was created, so the
    // holder is not part of the difference.
    EXPECT_EQ(Scene::Active()->ObjectCount(), before + 3);
    EXPECT_EQ(copy->name, "Orig");
    EXPECT_EQ(copy->tag, "Pool");
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(copy->transform()->Parent(), holder->transform());
    Mover* c = copy->GetComponent<Mover>();
    Transform* cchild = copy->transform()->Find("Child");
    ASSERT_TRUE(c && cchild);
    EXPECT_EQ(c->speed, 4.f);
    EXPECT_EQ(c->ids, (std::vector<int>{7, 8}));
    EXPECT_EQ(c->target.Get(), cchild->gameObject());
    EXPECT_EQ(c->anchor.Get(), copy->transform()->Find("Child/Hidden"));
    // Assets are shared, not cloned: both Movers hold the same sprite, even one that was made in
    // memory and never loaded through Resources.
    EXPECT_EQ(c->sprite, m->sprite);
    Mover* cc = cchild->gameObject()->GetComponent<Mover>();
    EXPECT_EQ(cc->target.Get(), outside);  // outside the tree: kept
    EXPECT_EQ(cc->buddy.Get(), c);
    EXPECT_FALSE(cc->Enabled());
    EXPECT_FALSE(copy->transform()->Find("Child/Hidden")->gameObject()->ActiveSelf());

    std::vector<std::string> log;
    Mover::awakeLog = &log;
    copy->SetActive(true);
    // Child is logged although its Mover is disabled: waking depends on the object being active,
    // not on the component being enabled. Hidden has no Mover and adds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"Orig", "Child"}));
}

TEST_F(TemplateTest, CloneWithUnregisteredComponentIsRefusedAndCreatesNothing) {
    GameObject* orig = CreateGameObject("Orig");
    // The unregistered component sits on the child, so the whole tree has to be examined, not only
    // the root, before the clone can be refused.
    CreateGameObject("Child", orig->transform())->AddComponent<restest::Unregistered>();
    const size_t before = Scene::Active()->ObjectCount();
    LogCapture log;
    EXPECT_EQ(Instantiate(orig), nullptr);
    EXPECT_EQ(Scene::Active()->ObjectCount(), before);
    // The message carries the path from the cloned root, which tells the user which object blocks
    // the clone.
    EXPECT_TRUE(log.Contains(LogType::Error, "Orig/Child"));
}

}  // namespace
