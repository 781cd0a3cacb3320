/*
 * Drives the daily check-in dialog from a fixed date through claiming, closing and a simulated
 * restart. Build pins the date, then creates the wallet, the check-in manager and a dialog of
 * seven reward slots, in that order. A click on a slot's claim button is checked at both ends:
 * coins in the wallet and the tick, button and text colour in the slot. The restart test replaces
 * wallet and manager but keeps the panel, so what it sees afterwards must come from saved data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/platform/LocalDate.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Sprite.h"
#include "game/Managers/CheckInManager.h"
#include "game/Panels/CheckInPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::LocalDate;
using engine::Preferences;
using Korvane::Data::DailyReward;
using Korvane::Data::RewardType;
using Korvane::Managers::CheckInManager;
using Korvane::Managers::CoinManager;

namespace {

// Compared as a whole string, so the order of the keys matters too.
const char* kClickHome =
    "{\"ue_click\":\"click_home\",\"ue_scene\":\"dailyPanel\",\"report_platform\":\"trelvox\"}";

class CheckInPanelTest : public menu_test::MenuTest {
protected:
    void TearDown() override {
        // An empty optional removes the pinned date, which would otherwise carry over into later
        // tests.
        LocalDate::SetTodayForTesting(std::nullopt);
        CheckInManager::OnDayCheckedIn.Clear();
        CheckInManager::OnCheckInStatusChanged.Clear();
        CheckInManager::OnCycleCompleted.Clear();
        CheckInManager::ResetForTesting();
        MenuTest::TearDown();
    }
    // The wallet, the manager on `date`, and the dialog with seven slots (image, amount, button);
    // slot 2 brings its own tick, the others get a generated one.
    void Build(const std::string& date, bool skinDay7 = false) {
        LocalDate::SetTodayForTesting(date);
        wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        engine::GameObject* mgo = engine::CreateGameObject("CheckIn");
        // The object stays inactive while the rewards are edited, so the manager becomes active
        // with the day 7 change already in place.
        mgo->SetActive(false);
        manager = mgo->AddComponent<CheckInManager>();
        if (skinDay7) {
            // The array counts from zero, so index 6 is day 7.
            manager->dailyRewards[6].rewardType = RewardType::Skin;
            manager->dailyRewards[6].itemId = 4;
        }
        mgo->SetActive(true);
        engine::GameObject* canvas = Canvas("CheckIn");
        // The panel is inactive as well until its root, back button, sprite and slots are
        // assigned.
        canvas->SetActive(false);
        panel = canvas->AddComponent<CheckInPanel>();
        root = engine::CreateGameObject("Root", canvas->transform());
        panel->panelRoot = root;
        panel->backButton = MakeButton("Back", root);
        panel->claimedOverlaySprite = std::make_shared<engine::Sprite>();
        for (int d = 0; d < 7; ++d) {
            engine::GameObject* c = engine::CreateGameObject("Reward" + std::to_string(d), root->transform());
            c->AddComponent<engine::Image>();  // the container's own background is not the reward image
            engine::CreateGameObject("Icon", c->transform())->AddComponent<engine::Image>();
            MakeText("Amount", c);
            MakeButton("Claim", c);
            // In slot 2 this becomes the fourth child, after Icon, Amount and Claim, which gives
            // it sibling index 3.
            if (d == 2)
                engine::CreateGameObject("ClaimedOverlay", c->transform())->AddComponent<engine::Image>();
            // Just the container is handed over. The tests read the slot's image, text, button and
            // tick without setting them, so the panel has to find or create these from the
            // container.
            panel->dailyRewardUIs[static_cast<size_t>(d)].rewardContainer = c;
        }
        canvas->SetActive(true);
        engine.RunFrames(1);
    }
    DailyRewardUI& Slot(int d) { return panel->dailyRewardUIs[static_cast<size_t>(d)]; }
    bool ButtonShown(int d) { return Slot(d).claimButton->gameObject()->ActiveSelf(); }
    // Dereferences the tick image, so it may be called only after the panel has filled the slot.
    bool TickShown(int d) { return Slot(d).claimedOverlayImage->gameObject()->ActiveSelf(); }

    CoinManager* wallet = nullptr;
    CheckInManager* manager = nullptr;
    CheckInPanel* panel = nullptr;
    engine::GameObject* root = nullptr;
};

}  // namespace

TEST_F(CheckInPanelTest, FreshInstallShowsDayOneClaimableAndClaimsIt) {
    Build("2026-12-20");
    EXPECT_FALSE(root->ActiveSelf());  // hidden on its first frame
    panel->ShowPanel();
    EXPECT_TRUE(root->ActiveSelf());
    for (int d = 0; d < 7; ++d) {
        // With no earlier claims just index 0 has a button, and no slot has a tick yet.
        EXPECT_EQ(ButtonShown(d), d == 0) << d;
        EXPECT_FALSE(TickShown(d)) << d;
        // The name check proves that the child was picked and not the container's own background
        // image.
        EXPECT_EQ(Slot(d).rewardImage->gameObject()->name, "Icon");
    }
    EXPECT_EQ(Slot(3).rewardText->text, "200");
    // The generated tick: a 90x90 image drawn last; the slot with its own keeps that one.
    engine::GameObject* tick = Slot(0).claimedOverlayImage->gameObject();
    EXPECT_EQ(tick->name, "ClaimedOverlay");
    auto* rt = dynamic_cast<engine::RectTransform*>(tick->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->SizeDelta().x, 90.f);
    // Children are drawn in sibling order, so the last index puts the tick on top of the slot.
    EXPECT_EQ(tick->transform()->GetSiblingIndex(), tick->transform()->Parent()->ChildCount() - 1);
    // The tick lies over the slot and must not catch pointer hits meant for what is beneath it.
    EXPECT_FALSE(Slot(0).claimedOverlayImage->raycastTarget);
    EXPECT_EQ(Slot(2).claimedOverlayImage->gameObject()->transform()->GetSiblingIndex(), 3);

    // Opening the panel may have logged events, so the log starts empty before the clicks under
    // test.
    sdk->events.clear();
    Click(Slot(3).claimButton.Get());  // not the waiting day: nothing
    EXPECT_TRUE(Events("ue").empty());
    Click(Slot(0).claimButton.Get());
    // The click on slot 3 paid nothing, so the 50 coins come from day 1 alone.
    EXPECT_EQ(wallet->CurrentCoins(), 50);
    EXPECT_EQ(Events("ue"),
              std::vector<std::string>{"{\"ue_click\":\"click_sign\",\"ue_scene\":\"dailyPanel\","
                                       "\"sign_day\":1,\"report_platform\":\"trelvox\"}"});
    EXPECT_TRUE(TickShown(0));
    EXPECT_EQ(Slot(0).rewardText->color.r, 0.5f);
    // Once today's reward is taken no slot offers a button, not even day 2.
    for (int d = 0; d < 7; ++d) EXPECT_FALSE(ButtonShown(d)) << d;

    // The debug step makes day 2 claimable at once.
    manager->GoToNextDay();
    // The panel was not shown again after the step, so it must refresh itself when the manager's
    // state changes.
    EXPECT_TRUE(ButtonShown(1));

    Click(panel->backButton.Get());
    EXPECT_EQ(Events("ue").back(), kClickHome);
    EXPECT_FALSE(root->ActiveSelf());
}

// A skin as the day 7 reward still has to give the slot a number to show: 1000 here, while the
// ordinary coin slot before it shows 400.
TEST_F(CheckInPanelTest, SkinOnDaySevenShowsTheBonus) {
    Build("2026-12-20", true);
    panel->ShowPanel();
    EXPECT_EQ(Slot(6).rewardText->text, "1000");
    EXPECT_EQ(Slot(5).rewardText->text, "400");
}

TEST_F(CheckInPanelTest, ClaimAfterARestartOnTheNextDate) {
    Build("2026-12-20");
    panel->ShowPanel();
    Click(Slot(0).claimButton.Get());
    // A new run on the next date: day 2 claimable, day 1 shown claimed, the coins kept.
    engine::Destroy(manager->gameObject());
    engine::Destroy(wallet->gameObject());
    // Runs a frame between destroying the old objects and resetting the singletons, so the old
    // components are not still around when new ones are created.
    engine.RunFrames(1);
    CheckInManager::ResetForTesting();
    CoinManager::ResetForTesting();
    Reopen();
    // The new date is set before the new manager exists, so the manager never sees the old day.
    LocalDate::SetTodayForTesting("2026-12-21");
    wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
    manager = engine::CreateGameObject("CheckIn")->AddComponent<CheckInManager>();
    // This wallet is a new object, so its 50 coins can only have been loaded from storage.
    EXPECT_EQ(wallet->CurrentCoins(), 50);
    // The dialog was still open from before the restart, and showing it again makes it read the
    // new manager.
    panel->ShowPanel();
    EXPECT_TRUE(TickShown(0));
    EXPECT_TRUE(ButtonShown(1));
    Click(Slot(1).claimButton.Get());
    // Day 2 pays 100 on top of the 50 kept from day 1.
    EXPECT_EQ(wallet->CurrentCoins(), 150);
}
