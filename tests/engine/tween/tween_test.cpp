/*
 * Drives tweens and sequences through a real Engine by running frames or seconds of time and then
 * reading the animated value, the callbacks and the state of the handle. Most tests animate the
 * fixture's float through a getter and a setter, and others animate transforms or UI components.
 * Values in mid-flight are compared with a tolerance because time advances in whole frames, while
 * end values must be exact. A tween reads its start value when it starts, not when it is created,
 * and a finished or killed tween is no longer active.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace {

// Gives each test its own engine and one float to animate, starting at 0.
class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    float value = 0.f;
    // Builds a linear tween of the fixture's float, so the expected value is simple proportion:
    // FloatTo(10, 1) from 0 stands near 5 after half a second. The start is whatever the float
    // holds when the tween begins, which is why tests reset it between tweens.
    Tween FloatTo(float end, float duration) {
        return Tween::To<float>([this] { return value; }, [this](const float& v) { value = v; }, end,
                                duration)
            .SetEase(Ease::Linear);
    }
};

TEST(EaseTest, EndsAreExactAndMidpointsMatchTheCurves) {
    // The loop relies on the enumerators running without gaps from 0 to InOutBounce. An ease added
    // after that one would not be covered until the bound moves.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        // Exact equality is intended here: a curve that ended at 0.9999 would leave a tween just
        // short of its end value.
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.f), 0.f) << e;
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.f), 1.f) << e;
    }
    // The expected values follow from the usual formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 =
    // 0.125, InExpo at 0.5 is 2 to the power -5 = 0.03125, and OutBounce reaches 1 for the first
    // time at 1 / 2.75, where its first arc ends.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},    {Ease::OutCubic, 0.5f, 0.875f}, {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InQuart, 0.5f, 0.0625f}, {Ease::OutBounce, 1.f / 2.75f, 1.f},
        {Ease::InExpo, 0.5f, 0.03125f},   {Ease::OutCirc, 1.f, 1.f},
    };
    for (auto& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
    // Back goes below zero at the start (In) and above one near the end (Out).
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.f);
    // The optional third argument sets how far the curve overshoots; a larger one goes further
    // past 1.
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f, 3.f), EaseValue(Ease::OutBack, 0.8f));
}

TEST_F(TweenTest, OutBackScaleOvershootsAndEndsExactlyAtItsEnd) {
    GameObject* go = CreateGameObject("pop");
    int completed = 0;
    Tween t =
        Tween::Scale(go->transform(), 2.f, 0.5f).SetEase(Ease::OutBack).OnComplete([&] { ++completed; });
    float peak = 0.f;
    // Stepping frame by frame is needed to catch the peak, which lies between start and end. Forty
    // frames at 60 per second are about 0.67 s, so the tween of 0.5 s finishes inside the loop and
    // the remaining frames would expose a second OnComplete.
    for (int i = 0; i < 40; ++i) {
        engine.RunFrames(1);
        peak = std::max(peak, go->transform()->LocalScale().x);
    }
    // The scale travels from 1 to 2, so a peak above 2.05 means an overshoot of more than 5
    // percent of the way.
    EXPECT_GT(peak, 2.05f);
    EXPECT_EQ(go->transform()->LocalScale().x, 2.f);
    EXPECT_EQ(go->transform()->LocalScale().z, 2.f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
    // Yoyo: there and back again, ending at the start value.
    Tween yoyo = FloatTo(10.f, 0.5f).SetLoops(2, LoopType::Yoyo);
    engine.RunSeconds(0.5);
    // One frame moves the value by about 0.33 (10 units over 30 frames), so a tolerance of 0.5
    // allows for the turning point falling a frame early or late.
    EXPECT_NEAR(value, 10.f, 0.5f);
    engine.RunSeconds(0.6);
    EXPECT_EQ(value, 0.f);
    EXPECT_FALSE(yoyo.IsActive());

    // Restart: each loop starts from the start value again.
    value = 0.f;
    std::vector<float> seen;
    // Three loops of 0.25 s take 0.75 s, which fits into the second that is run. OnUpdate records
    // the value after it was written in that frame.
    Tween restart = FloatTo(1.f, 0.25f).SetLoops(3).OnUpdate([&] { seen.push_back(value); });
    engine.RunSeconds(1.0);
    EXPECT_EQ(value, 1.f);
    // Within a loop the value only rises, so each drop marks a restart. Three loops have two
    // restarts between them, and the value stays at 1 after the last.
    int drops = 0;
    for (size_t i = 1; i < seen.size(); ++i) drops += seen[i] < seen[i - 1];
    EXPECT_EQ(drops, 2);

    // Forever: still going long after, until killed.
    value = 0.f;
    Tween forever = FloatTo(1.f, 0.2f).SetLoops(-1, LoopType::Yoyo);
    // Five seconds are 25 loops of 0.2 s. A loop count of -1 never completes, so the tween has to
    // be killed by hand.
    engine.RunSeconds(5.0);
    EXPECT_TRUE(forever.IsPlaying());
    forever.Kill();
    EXPECT_FALSE(forever.IsActive());
}

TEST_F(TweenTest, KillLeavesTheValueOrCompletesIt) {
    int completes = 0, kills = 0;
    // A plain Kill stops the tween where it is: OnKill runs, OnComplete does not. The wide range
    // around 5 only establishes that the tween was stopped in mid-flight.
    Tween t = FloatTo(10.f, 1.f).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    engine.RunSeconds(0.5);
    const float mid = value;
    EXPECT_GT(mid, 3.f);
    EXPECT_LT(mid, 7.f);
    t.Kill();
    engine.RunSeconds(1.0);
    EXPECT_EQ(value, mid);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    t.Kill(true);  // already dead: nothing happens
    EXPECT_EQ(value, mid);

    Tween u = FloatTo(20.f, 1.f).OnComplete([&] { ++completes; });
    engine.RunSeconds(0.2);
    // Kill(true) first jumps to the end value and runs OnComplete. The counter is shared with the
    // first tween, which never completed, so it goes from 0 to 1.
    u.Kill(true);
    EXPECT_EQ(value, 20.f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesDoNot) {
    float scaledValue = 0.f;
    Tween scaled =
        Tween::To<float>([&] { return scaledValue; }, [&](const float& v) { scaledValue = v; }, 1.f, 0.5f);
    // SetUpdate(true) makes the tween follow unscaled time, so it goes on while the game is paused
    // through a time scale of 0.
    Tween unscaled = FloatTo(1.f, 0.5f).SetUpdate(true);
    Time::SetTimeScale(0.f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(scaledValue, 0.f);
    EXPECT_EQ(value, 1.f);
    // At scale 0 the ordinary tween has not ended; it simply gets no time and would carry on once
    // the scale is raised.
    EXPECT_TRUE(scaled.IsActive());
    EXPECT_FALSE(unscaled.IsActive());
    // The time scale is static state, not a property of this tween, so it is put back before the
    // test ends.
    Time::SetTimeScale(1.f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedDies) {
    GameObject* go = CreateGameObject("target");
    int writes = 0, kills = 0;
    // A tween built from lambdas knows no object, so SetTarget ties its life to one. Move needs no
    // such call because the transform it animates is its target. Both last 2 s, much longer than
    // the frames run here, so they can only end through the destruction.
    Tween custom = Tween::To<float>([] { return 0.f; }, [&](const float&) { ++writes; }, 1.f, 2.f)
                       .SetTarget(go)
                       .OnKill([&] { ++kills; });
    Tween move = Tween::Move(go->transform(), Vector3(5, 0, 0), 2.f);
    engine.RunFrames(2);
    EXPECT_GT(writes, 0);
    Destroy(go);
    engine.RunFrames(1);  // the object is removed at the end of this frame
    // Taken after the frame in which the object goes away, because the tween may still write
    // during that frame.
    const int before = writes;
    engine.RunFrames(3);
    EXPECT_EQ(writes, before);
    EXPECT_FALSE(custom.IsActive());
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, KillAllByTargetAndId) {
    GameObject* a = CreateGameObject("a");
    GameObject* b = CreateGameObject("b");
    Tween ta1 = Tween::Scale(a->transform(), 3.f, 1.f);
    Tween ta2 = Tween::Move(a->transform(), Vector3(1, 1, 1), 1.f);
    Tween tb = Tween::Scale(b->transform(), 3.f, 1.f).SetId("b-pop");
    engine.RunFrames(3);
    EXPECT_TRUE(Tween::IsTweening(a->transform()));
    // Returns how many tweens it ended: the scale and the move on a, but not the one on b. The
    // flag completes them first, which is why the scale reads exactly 3 without another frame.
    EXPECT_EQ(Tween::KillAll(a->transform(), true), 2);
    EXPECT_EQ(a->transform()->LocalScale().x, 3.f);
    EXPECT_FALSE(Tween::IsTweening(a->transform()));
    EXPECT_TRUE(tb.IsActive());
    EXPECT_EQ(Tween::KillById("b-pop"), 1);
    EXPECT_FALSE(tb.IsActive());
}

TEST_F(TweenTest, DelayPauseRestartAndStartValueTakenAtStart) {
    int starts = 0;
    Tween t = FloatTo(10.f, 0.5f).SetDelay(0.5f).OnStart([&] { ++starts; });
    engine.RunSeconds(0.25);
    EXPECT_EQ(starts, 0);
    value = 4.f;  // changed during the delay: the tween starts from here
    // At 0.55 s the tween is about 0.05 s past its delay. Going from 4 to 10 in 0.5 s is 12 per
    // second, so the value is near 4.6 and safely below 5.5.
    engine.RunSeconds(0.3);
    EXPECT_EQ(starts, 1);
    EXPECT_GE(value, 4.f);
    EXPECT_LT(value, 5.5f);
    t.Pause();
    const float paused = value;
    engine.RunSeconds(0.5);
    EXPECT_EQ(value, paused);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    // About 0.45 s of the tween is left after the pause, so one second is ample. Paused time does
    // not count towards the duration.
    engine.RunSeconds(1.0);
    EXPECT_EQ(value, 10.f);
}

TEST_F(TweenTest, RestartAndComplete) {
    int completes = 0;
    Tween t = FloatTo(10.f, 1.f).OnComplete([&] { ++completes; });
    engine.RunSeconds(0.5);
    t.Restart();
    // No frame runs between Restart and this line: the start value is written back at once.
    EXPECT_EQ(value, 0.f);  // back at the start value
    engine.RunSeconds(0.5);
    EXPECT_NEAR(value, 5.f, 0.3f);
    t.Complete();
    // Complete also acts at once. The extra half second further down shows that OnComplete is not
    // run again by a later frame.
    EXPECT_EQ(value, 10.f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
    engine.RunSeconds(0.5);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, SequenceAppendJoinInsertIntervalsAndCallbacks) {
    float a = 0.f, b = 0.f, c = 0.f;
    // The lambdas refer to the caller's float itself, not to the parameter, so a, b and c must
    // live as long as the sequence does.
    auto to = [](float& v, float end, float d) {
        return Tween::To<float>([&v] { return v; }, [&v](const float& x) { v = x; }, end, d)
            .SetEase(Ease::Linear);
    };
    std::vector<std::string> log;
    Sequence seq;
    // Before the last call, a runs 0 to 0.5, b joins it from 0 to 0.25, the callback sits at 0.75,
    // a runs again to 1.25, and c spans 0 to 1.5. The final PrependInterval shifts everything by
    // 0.5, so the callback lands at 1.25 and the end, set by c, at 2.0.
    seq.PrependInterval(0.f)
        .Append(to(a, 1.f, 0.5f))
        .Join(to(b, 1.f, 0.25f))
        .AppendInterval(0.25f)
        .AppendCallback([&] { log.push_back("cb"); })
        .Append(to(a, 2.f, 0.5f))
        .Insert(0.f, to(c, 1.f, 1.5f))
        .PrependInterval(0.5f);
    seq.OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 2.0f);
    engine.RunSeconds(0.45);
    EXPECT_EQ(a, 0.f);       // still in the prepended interval
    engine.RunSeconds(0.3);  // 0.75: first tween half way, join done
    EXPECT_NEAR(a, 0.5f, 0.05f);
    EXPECT_NEAR(b, 1.f, 1e-3f);
    EXPECT_TRUE(log.empty());
    engine.RunSeconds(0.55);  // 1.3: past the callback at 1.25, second tween of `a` started from 1
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(b, 1.f);
    // The second tween of a starts at 1.25 and is 0.05 s in, which gives 1 + 0.05 / 0.5 = 1.1. Had
    // it taken its start value when it was appended, it would start from 0.
    EXPECT_GT(a, 1.f);
    EXPECT_LT(a, 1.2f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(a, 2.f);
    EXPECT_EQ(c, 1.f);
    EXPECT_EQ(log, (std::vector<std::string>{"cb", "done"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, LoopingSequenceReplaysItsChildren) {
    GameObject* go = CreateGameObject("pulse");
    Sequence seq;
    seq.Append(Tween::Scale(go->transform(), 1.2f, 0.25f).SetEase(Ease::InOutSine))
        .Append(Tween::Scale(go->transform(), 1.f, 0.25f).SetEase(Ease::InOutSine));
    seq.SetLoops(-1);
    float lo = 10.f, hi = 0.f;
    for (int i = 0; i < 90; ++i) {  // 1.5 s: three loops
        engine.RunFrames(1);
        // One loop is two halves of 0.25 s, or 30 frames. Skipping the first loop means that both
        // extremes come from replays.
        if (i > 30) {
            lo = std::min(lo, go->transform()->LocalScale().x);
            hi = std::max(hi, go->transform()->LocalScale().x);
        }
    }
    EXPECT_GT(hi, 1.18f);
    EXPECT_LT(lo, 1.02f);
    EXPECT_TRUE(seq.IsPlaying());
    Tween::KillAll(go->transform());  // children are not separately listed; the sequence has no target
    seq.Kill();
    EXPECT_FALSE(seq.IsActive());
}

// Holds a tween and a coroutine that waits for it. The tween must be assigned before Run is
// started, because Run awaits whatever the field holds at that moment.
class Awaiter : public Component {
public:
    Tween tween;
    bool resumed = false;
    Routine Run() {
        co_await tween;
        resumed = true;
    }
};

TEST_F(TweenTest, ASequenceCanAwaitATweenUntilItEndsOrIsKilled) {
    GameObject* go = CreateGameObject("waiter");
    auto* w = go->AddComponent<Awaiter>();
    w->tween = FloatTo(1.f, 0.3f);
    w->StartCoroutine(w->Run());
    engine.RunSeconds(0.2);
    EXPECT_FALSE(w->resumed);
    engine.RunSeconds(0.2);
    EXPECT_TRUE(w->resumed);

    w->resumed = false;
    w->tween = FloatTo(5.f, 10.f);
    w->StartCoroutine(w->Run());
    engine.RunSeconds(0.2);
    EXPECT_FALSE(w->resumed);
    // The tween would last 10 s, so only the kill can release the waiting coroutine. Two frames
    // give it the chance to resume.
    w->tween.Kill();
    engine.RunFrames(2);
    EXPECT_TRUE(w->resumed);
}

TEST_F(TweenTest, UiValuesTween) {
    GameObject* go = CreateGameObject("panel");
    auto* rt = go->UseTransform<RectTransform>();
    auto* group = go->AddComponent<CanvasGroup>();
    auto* img = go->AddComponent<Image>();
    // fillAmount matters for a filled image, so the type is set along with a start value of 0.
    img->type = ImageType::Filled;
    img->fillAmount = 0.f;
    Tween::AnchorPos(rt, Vector2(-100.f, 0.f), 0.5f).SetEase(Ease::OutQuart);
    Tween::Fade(group, 0.f, 0.5f);
    Tween::FillAmount(img, 1.f, 0.5f).SetEase(Ease::Linear);
    Tween::ColorTo(img, Color(1, 0, 0, 1), 0.5f);
    engine.RunSeconds(0.25);
    // Half of the 0.5 s has passed on a linear curve, so the fill is about 0.5. The other three
    // are compared only after they have ended.
    EXPECT_GT(img->fillAmount, 0.4f);
    EXPECT_LT(img->fillAmount, 0.6f);
    engine.RunSeconds(0.5);
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(-100.f, 0.f));
    EXPECT_EQ(group->Alpha(), 0.f);
    EXPECT_EQ(img->fillAmount, 1.f);
    EXPECT_EQ(img->color, Color(1, 0, 0, 1));
}

TEST(TweenFromUiTest, AClickHandlerCanStartTheFirstTween) {
    Engine engine;
    Input::Reset();
    GameObject* c = CreateGameObject("Canvas");
    c->AddComponent<Canvas>();
    GameObject* b = CreateGameObject("Button", c->transform());
    b->UseTransform<RectTransform>();
    b->AddComponent<Image>();
    // The handler runs while the engine is dispatching input, and no tween has been made before it
    // in this engine. Starting one from there must work without any setup.
    b->AddComponent<Button>()->onClick.Add([b] { Tween::Scale(b->transform(), 2.f, 0.1f); });
    engine.RunFrames(1);
    Input::PointerDown(0, Vector2(270, 480));
    // Press and release are handled in separate frames. The 30 frames afterwards, about half a
    // second, leave plenty of time for a tween of 0.1 s.
    engine.RunFrames(1);
    Input::PointerUp(0, Vector2(270, 480));
    engine.RunFrames(30);
    EXPECT_EQ(b->transform()->LocalScale().x, 2.f);
    Input::Reset();
}

}  // namespace
