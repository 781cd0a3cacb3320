/*
 * Exercises the win screen: a plain confirm button, and a marker sweeping over a bar whose zones
 * multiply the reward once a video has been watched. Build makes the scene and a wallet of 10
 * coins, and Open shows the panel and waits for the fade. Clicks then go through the panel or
 * slider to the wallet, the preferences and the recorded events. The central rule is that one
 * showing pays once, whichever button is used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/TrackPoint.h"
#include "game/Panels/RewardSliderSystem.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Panels::RewardSliderSystem;

namespace {

class VictoryTest : public menu_test::MenuTest {
protected:
    void Build(float barWidth = 1000.f) {
        // Stored before the wallet is made, so it starts at 10 and the basic reward of 50 brings
        // it to 60.
        Preferences::SetInt("PlayerCoins", 10);
        wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        engine::GameObject* canvas = Canvas("UI");
        engine::GameObject* root = engine::CreateGameObject("VictoryPanel", canvas->transform());
        // Inactive until the references below are filled in, so that neither component starts with
        // missing parts.
        root->SetActive(false);
        panel = root->AddComponent<VictoryPanel>();
        panel->confirmButton = MakeButton("Confirm", root);
        engine::GameObject* sliderGo = engine::CreateGameObject("Slider", root->transform());
        slider = sliderGo->AddComponent<RewardSliderSystem>();
        engine::GameObject* bar = engine::CreateGameObject("Bar", sliderGo->transform());
        auto* barRect = bar->UseTransform<engine::RectTransform>();
        // A width of 0 stands for a bar that has not been laid out yet.
        barRect->SetSizeDelta({barWidth, 60.f});
        engine::GameObject* marker = engine::CreateGameObject("Marker", bar->transform());
        auto* markerRect = marker->UseTransform<engine::RectTransform>();
        markerRect->SetSizeDelta({0.f, 80.f});
        slider->rewardBar = barRect;
        slider->slider = markerRect;
        slider->awardCoinText = MakeText("Amount", sliderGo);
        slider->confirmSliderButton = MakeButton("Lock", sliderGo);
        slider->adsImage = engine::CreateGameObject("Badge", sliderGo->transform());
        panel->rewardSliderSystem = slider;
        root->SetActive(true);
        engine.RunFrames(1);
    }
    void Open() {
        panel->ShowPanel();
        engine.RunSeconds(0.2);  // faded in
        // Drops what was tracked during opening, so later checks count only what the clicks cause.
        sdk->events.clear();
    }
    // Puts the marker at travel fraction t and reads the amount it would pay.
    int AmountAt(float t) {
        // The marker is stopped first so that its own motion cannot change the position set here.
        // No frame runs in this method, which is why the multiplier and then the text are
        // refreshed by hand.
        slider->StopSliding();
        slider->slider->SetAnchoredPosition(
            {slider->MinX() + t * (slider->MaxX() - slider->MinX()), slider->slider->AnchoredPosition().y});
        slider->UpdateCurrentMultiplier();
        slider->UpdateAwardText();
        return std::stoi(slider->awardCoinText->text);
    }
    // Counts payouts by the reward name inside the tracked "res" events, so a double payment shows
    // up even if the balance were right.
    int PaidEvents() const {
        int n = 0;
        for (const auto& e : Events("res"))
            if (e.find("VictoryPanel_LevelComplete_reward") != std::string::npos) ++n;
        return n;
    }

    CoinManager* wallet = nullptr;
    VictoryPanel* panel = nullptr;
    RewardSliderSystem* slider = nullptr;
};

}  // namespace

TEST_F(VictoryTest, SliderZonesPayTheirMultiplierRoundedHalfToEven) {
    Build();
    Open();
    // With a basic reward of 50 the zones pay 1, 2, 3 and 5 times as much and end at 0.4, 0.7, 0.9
    // and 1. An exact border belongs to the zone on its left: 0.4 still pays 50, 0.41 pays 100.
    const std::pair<float, int> zones[] = {{0.f, 50},    {0.4f, 50},  {0.41f, 100}, {0.7f, 100},
                                           {0.71f, 150}, {0.9f, 150}, {0.91f, 250}, {1.f, 250}};
    for (const auto& [t, amount] : zones) EXPECT_EQ(AmountAt(t), amount) << t;
    slider->multiplierZones = {2.5f, 1.5f};
    slider->zoneWidthPercentages = {0.5f, 0.5f};
    // 25 * 2.5 = 62.5 goes down to 62 and 25 * 1.5 = 37.5 goes up to 38, both to the even
    // neighbour. Rounding halves upwards would give 63 for the first.
    slider->StartRewardGame(25);
    EXPECT_EQ(AmountAt(0.f), 62);
    EXPECT_EQ(AmountAt(1.f), 38);
}

TEST_F(VictoryTest, UnmeasuredBarPaysTheFirstZoneNotTheLast) {
    Build(0.f);
    Open();
    // There is no travel to take a fraction of, so the lowest multiplier applies: 50 and not 250.
    EXPECT_EQ(slider->CurrentRewardAmount(), 50);
}

TEST_F(VictoryTest, SliderSweepsAndTurnsAtTheEnds) {
    Build();
    Open();
    const float start = slider->slider->AnchoredPosition().x;
    engine.RunSeconds(1.0);
    EXPECT_GT(slider->slider->AnchoredPosition().x, start);
    // A long run gives the marker time to reach an end; wherever it is then, it must not have left
    // the range.
    engine.RunSeconds(20.0);
    const float x = slider->slider->AnchoredPosition().x;
    EXPECT_GE(x, slider->MinX());
    EXPECT_LE(x, slider->MaxX());
}

TEST_F(VictoryTest, PlainConfirmPaysOncePerShowingAndSaves) {
    Build();
    Open();
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    Click(panel->confirmButton.Get());
    // The second click comes before the panel has faded out, so closing alone cannot be what stops
    // a second payment.
    Click(panel->confirmButton.Get());
    EXPECT_EQ(wallet->CurrentCoins(), 60);
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 60);
    EXPECT_EQ(PaidEvents(), 1);
    engine.RunSeconds(0.5);  // faded out; no game-state manager to go on with
    EXPECT_TRUE(cap.Contains("[VictoryPanel] GameStateManager实例未找到！"));
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(panel->shown);
    // Compared with an empty list rather than by size, so a failure prints the events that were
    // sent.
    EXPECT_EQ(Events("ue"), std::vector<std::string>{});

    panel->ShowPanel();  // a new showing pays again
    engine.RunSeconds(0.2);
    Click(panel->confirmButton.Get());
    EXPECT_EQ(wallet->CurrentCoins(), 110);
}

TEST_F(VictoryTest, SliderPaysTheLockedAmountAfterTheVideoOnly) {
    Build();
    Open();
    std::vector<std::pair<Zandro::Action, Zandro::Action>> pending;
    // Both callbacks are kept instead of called, which lets the test look at the state while the
    // video is still running.
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action fail) { pending.emplace_back(ok, fail); };
    engine::Button* lock = slider->confirmSliderButton.Get();
    engine.RunSeconds(0.5);
    Click(lock);
    const int locked = slider->LockedRewardAmount();
    EXPECT_FALSE(slider->IsSliding());
    EXPECT_FALSE(lock->interactable);
    // Fatal on purpose, because the next steps index into pending.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(Calls("ShowVideo").back(),
              "ShowVideo {\"scene\":\"double_coins\",\"lv_mode\":\"normal\",\"lv_id\":1}");
    pending[0].second();  // failed: nothing paid, the marker slides on
    EXPECT_TRUE(slider->IsSliding());
    EXPECT_TRUE(lock->interactable);
    EXPECT_EQ(wallet->CurrentCoins(), 10);

    engine.RunSeconds(0.3);
    Click(lock);
    // Read again because the marker moved on after the failed video, so the amount need not be the
    // first one.
    const int second = slider->LockedRewardAmount();
    ASSERT_EQ(pending.size(), 2u);
    pending[1].first();
    EXPECT_EQ(wallet->CurrentCoins(), 10 + second);
    // The coins must be in the store as soon as the success callback returns, without waiting for
    // the panel to close.
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 10 + second);
    EXPECT_FALSE(panel->IsOpen());      // closing
    Click(panel->confirmButton.Get());  // the plain reward is not paid on top
    EXPECT_EQ(wallet->CurrentCoins(), 10 + second);
    EXPECT_EQ(PaidEvents(), 1);
    (void)locked;
}

TEST_F(VictoryTest, SuppressedVideosPayAtOnceWithoutTheBadge) {
    AdBlockManager* ab = AdBlockManager::Instance();
    // Applied before the panel is built and shown, since the badge is already checked right after
    // opening.
    ab->ApplyConfig("1;99;0;0");
    Build();
    Open();
    EXPECT_FALSE(slider->adsImage->ActiveSelf());
    Click(slider->confirmSliderButton.Get());
    EXPECT_TRUE(Calls("ShowVideo").empty());
    // 10 + 50: the marker has moved for only a moment and is still in the first zone. The payment
    // needs no callback because no video was requested.
    EXPECT_EQ(wallet->CurrentCoins(), 60);
}

TEST_F(VictoryTest, InterstitialFollowsTheRevealByTheRemoteDelay) {
    struct Case {
        int interDelay;
        double after;  // seconds from showing
    };
    // Fade-in 0.15 s, reveal after 0.5 s over 0.25 s; a non-positive value keeps the last one.
    for (const Case c : {Case{2500, 0.9 + 2.5}, Case{0, 0.9 + 2.5}, Case{-3, 0.9 + 2.5}}) {
        // The value is in milliseconds: 2500 adds 2.5 s to the 0.15 + 0.5 + 0.25 = 0.9 s that the
        // reveal takes.
        TrackPoint::firebaseData->inter_delay = c.interDelay;
        // Built on the first pass only. The later passes show the panel again with 0 and -3, after
        // 2500 has been in force.
        if (!panel) Build();
        panel->ShowPanel();
        // One look 0.1 s before the expected moment and one 0.1 s after it pin the delay down from
        // both sides.
        engine.RunSeconds(c.after - 0.1);
        EXPECT_TRUE(Calls("ShowInters").empty()) << c.interDelay;
        engine.RunSeconds(0.2);
        EXPECT_EQ(Calls("ShowInters").size(), 1u) << c.interDelay;
        panel->HidePanel();
        sdk->calls.clear();
    }
    // Hidden before the reveal: no interstitial later.
    panel->ShowPanel();
    // Past the fade-in of 0.15 s but before the reveal begins at 0.65 s.
    engine.RunSeconds(0.3);
    panel->HidePanel();
    // Well beyond the 3.4 s after which the interstitial would have come, so a timer that survived
    // hiding would be noticed.
    engine.RunSeconds(5.0);
    EXPECT_TRUE(Calls("ShowInters").empty());
    EXPECT_FALSE(panel->confirmButton->interactable);
    // This data is shared static state, so the delay is put back for whatever runs next.
    TrackPoint::firebaseData->inter_delay = 0;
}
