/*
 * Checks how UIShowManager fades and scales UI objects in and out, singly or in batches, and when
 * it runs the completion callback. The fixture starts an engine with a fixed frame length and one
 * manager. The tests start an operation on freshly made objects, let engine time pass, then
 * compare alpha, scale, input state and the number of callbacks. Waits are chosen to land just
 * before and just after an animation's end.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "game/Panels/UIShowManager.h"
#include "tests/game/GameTestSupport.h"

namespace {

class ShowManagerTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Frames of 10 ms make the waits fine enough to stop shortly before an end, such as 0.45 s
        // into a fade that is over by 0.55 s.
        engine.SetFrameSeconds(0.01);
        show = engine::CreateGameObject("UIShowManager")->AddComponent<UIShowManager>();
    }
    void TearDown() override {
        // The scale is static state that two tests set to 0, so it goes back to 1 here even when a
        // test stops early.
        engine::Time::SetTimeScale(1.f);
        GameTest::TearDown();
    }
    engine::GameObject* Make(const char* name, float alpha) {
        engine::GameObject* g = engine::CreateGameObject(name);
        g->AddComponent<engine::CanvasGroup>()->SetAlpha(alpha);
        return g;
    }
    static float Alpha(engine::GameObject* g) { return g->GetComponent<engine::CanvasGroup>()->Alpha(); }
    UIShowManager* show = nullptr;
};

TEST_F(ShowManagerTest, FirstInstanceServesAndALaterOneRemovesItself) {
    EXPECT_EQ(UIShowManager::Instance(), show);
    engine::GameObject* dup = engine::CreateGameObject("Dup");
    dup->AddComponent<UIShowManager>();
    // The duplicate is looked up only after a frame has run, so its removal need not happen inside
    // AddComponent.
    engine.RunFrames(1);
    EXPECT_EQ(UIShowManager::Instance(), show);
    EXPECT_EQ(engine::GameObject::Find("Dup"), nullptr);
}

TEST_F(ShowManagerTest, ShowUiFadesInOnScaledTimeWithInputOn) {
    engine::GameObject* a = Make("A", 1.f);
    a->transform()->SetLocalScale({2.f, 2.f, 2.f});
    int done = 0;
    // A negative duration selects the default. The object starts visible and at scale 2, so the
    // resets to alpha 0 and scale 1 must come from the call itself.
    show->ShowUI(a, -1.f, [&] { ++done; });
    EXPECT_EQ(a->transform()->LocalScale(), engine::Vector3(1.f, 1.f, 1.f));
    EXPECT_FLOAT_EQ(Alpha(a), 0.f);
    EXPECT_TRUE(a->GetComponent<engine::CanvasGroup>()->Interactable());
    engine::Time::SetTimeScale(0.f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(done, 0) << "scaled time stands still";
    engine::Time::SetTimeScale(1.f);
    // The second spent at time scale 0 must not count: 0.45 s is still short of the end, 0.55 s is
    // past it.
    engine.RunSeconds(0.45);
    EXPECT_EQ(done, 0);
    engine.RunSeconds(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(a), 1.f);
}

TEST_F(ShowManagerTest, HideUiFadesAndScalesThenRestoresTheScale) {
    engine::GameObject* a = Make("A", 1.f);
    int done = 0;
    show->HideUI(a, 0.2f, [&] { ++done; });
    // Halfway through the 0.2 s, the scale has grown; after 0.25 s it must be back at 1.
    engine.RunSeconds(0.1);
    EXPECT_GT(a->transform()->LocalScale().x, 1.f);
    EXPECT_TRUE(a->GetComponent<engine::CanvasGroup>()->Interactable()) << "input stays on while it fades";
    engine.RunSeconds(0.15);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(a), 0.f);
    EXPECT_EQ(a->transform()->LocalScale(), engine::Vector3(1.f, 1.f, 1.f));
    EXPECT_FALSE(a->GetComponent<engine::CanvasGroup>()->Interactable());
    EXPECT_TRUE(a->ActiveSelf());
    // Already hidden: completes at once.
    show->HideUI(a, 0.2f, [&] { ++done; });
    EXPECT_EQ(done, 2);
}

TEST_F(ShowManagerTest, BatchesCompleteOnceAfterTheLastEntry) {
    engine::GameObject* a = Make("A", 0.f);
    engine::GameObject* b = Make("B", 0.f);
    int shown = 0;
    // The null entry is skipped and must not hold back the shared callback.
    show->ShowUIBatch(-0.8f, [&] { ++shown; }, {a, nullptr, b});
    engine.RunSeconds(0.45);
    EXPECT_EQ(shown, 0);
    engine.RunSeconds(0.1);
    EXPECT_EQ(shown, 1);
    engine.RunSeconds(0.5);
    EXPECT_EQ(shown, 1);

    struct Case {
        std::vector<engine::GameObject*> list;
        int atOnce;
    };
    engine::GameObject* h1 = Make("H1", 0.f);
    engine::GameObject* h2 = Make("H2", 0.f);
    // An empty list and a list of already hidden objects complete inside the call. The first part
    // left a and b visible, so they need the fade.
    for (const Case& c : {Case{{}, 1}, Case{{h1, h2, nullptr}, 1}, Case{{a, b}, 0}}) {
        int hidden = 0;
        show->HideUIBatch(c.list, 0.1f, [&] { ++hidden; });
        EXPECT_EQ(hidden, c.atOnce);
        engine.RunSeconds(0.2);
        EXPECT_EQ(hidden, 1);
    }
    int empty = 0;
    show->ShowUIBatch(0.1f, [&] { ++empty; }, {});
    EXPECT_EQ(empty, 1);
}

TEST_F(ShowManagerTest, CleanupKillsWithoutCompleting) {
    engine::GameObject* a = Make("A", 0.f);
    int done = 0;
    show->ShowUI(a, 0.3f, [&] { ++done; });
    engine.RunSeconds(0.1);
    show->CleanupUIAnimations(a);
    // The kill comes 0.1 s into 0.3 s, so alpha must stay at its partial value.
    const float alpha = Alpha(a);
    engine.RunSeconds(0.5);
    EXPECT_EQ(done, 0);
    EXPECT_FLOAT_EQ(Alpha(a), alpha);
}

TEST_F(ShowManagerTest, DelayedElementRunsOnRealTimeAndTurnsInputOn) {
    engine::GameObject* a = Make("A", 1.f);
    int done = 0;
    engine::Time::SetTimeScale(0.f);
    show->ShowElementAfterDelay(a, 0.3f, 0.2f, true, [&] { ++done; });
    EXPECT_FLOAT_EQ(Alpha(a), 0.f);
    EXPECT_FALSE(a->GetComponent<engine::CanvasGroup>()->Interactable());
    // With the time scale at 0 only real time moves: 0.25 s is inside the 0.3 s delay, and 0.55 s
    // is past delay plus fade, 0.5 s.
    engine.RunSeconds(0.25);
    EXPECT_FLOAT_EQ(Alpha(a), 0.f);
    engine.RunSeconds(0.3);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(a), 1.f);
    EXPECT_TRUE(a->GetComponent<engine::CanvasGroup>()->Interactable());
}

TEST_F(ShowManagerTest, ImmediateFormsKeepActivity) {
    engine::GameObject* a = engine::CreateGameObject("A");
    // The object has no CanvasGroup yet; the call has to add one.
    show->HideUIImmediate(a);
    auto* cg = a->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(cg, nullptr);
    EXPECT_FLOAT_EQ(cg->Alpha(), 0.f);
    EXPECT_FALSE(cg->BlocksRaycasts());
    EXPECT_TRUE(a->ActiveSelf());
    a->transform()->SetLocalScale({3.f, 3.f, 3.f});
    show->ShowUIImmediateBatch({a, nullptr});
    EXPECT_FLOAT_EQ(cg->Alpha(), 1.f);
    EXPECT_TRUE(cg->Interactable());
    EXPECT_EQ(a->transform()->LocalScale(), engine::Vector3(1.f, 1.f, 1.f));
}

}  // namespace
