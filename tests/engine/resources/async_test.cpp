/*
 * Checks that asynchronous loads and unloads complete when the engine runs a frame, not inside the
 * call that starts them. The tests start an operation, see that it is still pending, advance the
 * engine, and then compare the result with the cache, with synchronous loads or with the error
 * text. Root folder and cache are shared static state, so the fixture sets the one before a test
 * and empties the other after it.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;

namespace {

class AsyncTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(restest::FixtureDir()); }
    // TearDown runs before the fixture's members are destroyed, so the cache is emptied while
    // engine still exists.
    void TearDown() override { Resources::ClearCache(); }
    Engine engine;
};

TEST_F(AsyncTest, LoadFinishesOnALaterFrameAndSharesTheParsedTemplate) {
    const int64_t start = Time::FrameCount();
    auto op1 = Resources::LoadAsync<Template>("Enemy");
    auto op2 = Resources::LoadAsync<Template>("Enemy");
    int completions = 0;
    op1->completed.Add([&](AsyncOperation* op) {
        EXPECT_EQ(op, op1.get());
        ++completions;
    });
    EXPECT_FALSE(op1->IsDone());
    // The request alone must not put anything in the cache; both operations start from an uncached
    // path.
    EXPECT_FALSE(Resources::IsCached("Enemy", typeid(Template)));
    engine.RunFrames(1);
    EXPECT_TRUE(op1->IsDone());
    EXPECT_TRUE(op2->IsDone());
    EXPECT_EQ(Time::FrameCount(), start + 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(op1->Progress(), 1.f);
    EXPECT_TRUE(op1->Error().empty());
    auto t = op1->Get<Template>();
    ASSERT_TRUE(t);
    // Pointer equality, not equal content: two overlapping requests must end up with one template,
    // and the synchronous load below must find it too.
    EXPECT_EQ(t, op2->Get<Template>());
    EXPECT_EQ(t, Resources::Load<Template>("Enemy"));
    EXPECT_EQ(op1->Get<restest::TestSprite>(), nullptr);  // asked as another type

    // A cached path also completes on a later frame, with the same template.
    auto op3 = Resources::LoadAsync<Template>("Enemy");
    EXPECT_FALSE(op3->IsDone());
    engine.RunFrames(1);
    EXPECT_TRUE(op3->IsDone());
    EXPECT_EQ(op3->Get<Template>(), t);
}

TEST_F(AsyncTest, ReleasedTemplateIsParsedAgainAfterItsInstancesAreGone) {
    auto op = Resources::LoadAsync<Template>("Enemy");
    ASSERT_TRUE(engine.RunUntil([&] { return op->IsDone(); }, 1));
    // A weak pointer lets the test watch the template without keeping it alive.
    std::weak_ptr<Template> first = op->Get<Template>();
    GameObject* a = Instantiate(first.lock());
    GameObject* b = Instantiate(first.lock());
    ASSERT_TRUE(a && b);
    // The operation owns its result, so it has to go before the unload can find the Enemy unused.
    op.reset();

    // Only the cache holds the Enemy (instances do not hold their template); `spark` holds the Spark.
    auto spark = Resources::Load<Template>("parts/Spark");
    auto unload = Resources::UnloadUnusedAssets();
    EXPECT_FALSE(unload->IsDone());
    engine.RunFrames(1);
    EXPECT_TRUE(unload->IsDone());
    // The template is gone although a and b still exist.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(Resources::IsCached("parts/Spark", typeid(Template)));
    spark.reset();

    Destroy(a);
    Destroy(b);
    engine.RunFrames(1);
    unload = Resources::UnloadUnusedAssets();
    ASSERT_TRUE(engine.RunUntil([&] { return unload->IsDone(); }, 1));
    // With spark released as well, neither template has an owner outside the cache, so the count
    // must drop to zero.
    EXPECT_EQ(Resources::CachedCount(), 0u);

    auto again = Resources::LoadAsync<Template>("Enemy");
    ASSERT_TRUE(engine.RunUntil([&] { return again->IsDone(); }, 1));
    ASSERT_TRUE(again->Get<Template>());
    EXPECT_EQ(again->Get<Template>()->ObjectCount(), 5u);
}

// A sequence waits on the load and instantiates on the main thread when it is done.
class Loader : public Component {
public:
    GameObject* made = nullptr;
    int64_t doneFrame = -1;
    Routine Run() {
        auto op = Resources::LoadAsync<Template>("parts/Spark");
        // op is a local of the coroutine, so the operation stays alive in the coroutine frame
        // while the sequence is suspended.
        co_await *op;
        doneFrame = Time::FrameCount();
        made = Instantiate(op->Get<Template>());
    }
};

TEST_F(AsyncTest, SequenceAwaitsTheOperation) {
    auto* l = CreateGameObject("L")->AddComponent<Loader>();
    const int64_t start = Time::FrameCount();
    l->StartCoroutine(l->Run());
    // Starting the coroutine runs it no further than the await, so nothing has been made yet.
    EXPECT_EQ(l->made, nullptr);
    // made is set after doneFrame, so once this wait ends the frame number below is valid.
    ASSERT_TRUE(engine.RunUntil([&] { return l->made != nullptr; }, 1));
    EXPECT_GT(l->doneFrame, start);
    EXPECT_EQ(l->made->name, "Spark");
}

TEST_F(AsyncTest, FailedLoadReportsItsErrorWhenDone) {
    LogCapture log;
    auto op = Resources::LoadAsync<Template>("missing/Nothing");
    EXPECT_FALSE(op->IsDone());
    ASSERT_TRUE(engine.RunUntil([&] { return op->IsDone(); }, 1));
    EXPECT_EQ(op->Get<Template>(), nullptr);
    EXPECT_NE(op->Error().find("missing/Nothing.json: file not found"), std::string::npos) << op->Error();
    // A failed asynchronous load keeps its message in the operation and also logs it, exactly
    // once.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

}  // namespace
