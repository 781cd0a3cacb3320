/*
 * Checks the skin reward popup: which buttons it offers for a skin, what each button does to
 * ownership and the saved selection, and that closing is reported once per showing. The fixture
 * loads the popup from its template and builds a small hero that shares the popup's catalogue, so
 * an applied skin can be seen on a real renderer. A counter on the static closing channel records
 * each report. The last tests cover rewards that cannot be shown, where the report or the return
 * value keeps the level flow going.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/CollectPanel.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"
#include "tests/game/Panels/MenuTestSupport.h"

using Status = SkinOwnership::SkinStatus;

namespace {

class CollectPanelTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        CollectPanel::OnCollectPanelClosed.Clear();
        // The handler captures the fixture, so TearDown must clear the channel before the fixture
        // is destroyed.
        CollectPanel::OnCollectPanelClosed.Add([this] { ++closed; });
        engine::GameObject* go =
            engine::Instantiate(engine::Resources::Load<engine::Template>("panels/CollectPanel"));
        popup = go->GetComponent<CollectPanel>();
        // Lets the popup finish its start-up and hide itself before a test shows it.
        engine.RunFrames(2);
        engine::GameObject* model = engine::CreateGameObject("HeroModel");
        // Inactive until the catalogue and the renderer are assigned, so the controller does not
        // start without them.
        model->SetActive(false);
        body = engine::CreatePrimitive(engine::PrimitiveType::Capsule, "Torso", model->transform())
                   ->GetComponent<engine::MeshRenderer>();
        hero = model->AddComponent<PlayerSkinController>();
        // Sharing one catalogue makes an index mean the same skin for popup and hero, which the
        // texture check relies on.
        hero->skinCatalog = popup->skinCatalog;
        hero->heroesBaseRenderer = body;
        model->SetActive(true);
    }
    void TearDown() override {
        CollectPanel::OnCollectPanelClosed.Clear();
        MenuTest::TearDown();
    }
    // Gives false for a null component, and also for a button that is active itself but sits under
    // a hidden parent.
    static bool Shown(engine::Component* c) { return c && c->gameObject()->ActiveInHierarchy(); }
    // Call this before ShowSkinReward, so that the popup builds its buttons with ads already
    // suppressed.
    void SuppressAds() {
        AdBlockManager* ab = engine::CreateGameObject("AdBlock")->AddComponent<AdBlockManager>();
        ab->levelBlockEnabled = 1;
        ab->levelCount = 99;
    }

    CollectPanel* popup = nullptr;
    PlayerSkinController* hero = nullptr;
    engine::MeshRenderer* body = nullptr;
    int closed = 0;
};

}  // namespace

TEST_F(CollectPanelTest, HiddenOnItsFirstFrame) {
    EXPECT_FALSE(popup->collectPanel->ActiveSelf());
    EXPECT_FALSE(popup->heroModelViewer->IsViewerVisible());
}

TEST_F(CollectPanelTest, SkinZeroOffersOnlyClosing) {
    popup->ShowSkinReward(0);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_TRUE(popup->heroModelViewer->IsViewerVisible());
    EXPECT_FALSE(Shown(popup->confirmButton.Get()));
    EXPECT_FALSE(Shown(popup->applyButton.Get()));
    EXPECT_TRUE(Shown(popup->closeButton.Get()));
    popup->closeButton->onClick.Invoke();
    popup->closeButton->onClick.Invoke();  // a second tap on the way out does not report again
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup->collectPanel->ActiveSelf());
    ASSERT_FALSE(Events("ue").empty());
    EXPECT_NE(Events("ue").back().find("\"ue_click\":\"click_home\""), std::string::npos);
    EXPECT_NE(Events("ue").back().find("\"ue_scene\":\"collectPanel\""), std::string::npos);
}

TEST_F(CollectPanelTest, SkinOneIsAppliedFreely) {
    // Ownership is set before the popup opens because the buttons are chosen when it is shown.
    SkinOwnership::SetUnlocked(1, true);
    popup->ShowSkinReward(1);
    EXPECT_TRUE(Shown(popup->applyButton.Get()));
    EXPECT_FALSE(Shown(popup->confirmButton.Get()));
    popup->applyButton->onClick.Invoke();
    EXPECT_EQ(closed, 1);
    // The argument 0 is the fallback for a missing save, so reading 1 proves that the choice was
    // stored.
    EXPECT_EQ(SkinSave::LoadSelectedIndex(0), 1);
    EXPECT_EQ(body->sharedMaterial->texture, popup->skinCatalog->items[1].bodyTexture);
    // Skin 1 goes through the apply button, which never asks for a video.
    EXPECT_TRUE(Calls("ShowVideo").empty());
}

TEST_F(CollectPanelTest, GetWithAdsSuppressedGrantsAtOnceWithoutTheMarker) {
    SuppressAds();
    SkinOwnership::SetUnlocked(5, true);
    popup->ShowSkinReward(5);
    EXPECT_TRUE(Shown(popup->confirmButton.Get()));
    EXPECT_FALSE(popup->adsImage->ActiveSelf());
    popup->confirmButton->onClick.Invoke();
    EXPECT_TRUE(Calls("ShowVideo").empty());
    // Unlocked means the skin may be obtained, not that it is held; confirming moves it on to
    // Owned.
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Owned);
    EXPECT_EQ(SkinSave::LoadSelectedIndex(0), 5);
    EXPECT_EQ(closed, 1);
}

TEST_F(CollectPanelTest, AFailedVideoKeepsThePopupAndASecondTryCanSucceed) {
    SkinOwnership::SetUnlocked(5, true);
    bool succeed = false;
    // Captures the flag by reference, so changing it later decides the next video without
    // installing a new callback. The outcome is delivered inside the call, so no frames need to
    // run.
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action fail) { succeed ? ok() : fail(); };
    popup->ShowSkinReward(5);
    EXPECT_TRUE(popup->adsImage->ActiveSelf());
    popup->confirmButton->onClick.Invoke();
    // The prefix stops partway through the JSON, so arguments after the scene may vary.
    EXPECT_EQ(Calls("ShowVideo {\"scene\":\"skin_collection\"").size(), 1u);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(closed, 0);
    // A failed video must change nothing: the popup stays open, no closing is reported and the
    // skin can still be earned.
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Unlocked);
    succeed = true;
    popup->confirmButton->onClick.Invoke();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Owned);
}

TEST_F(CollectPanelTest, ASecondShowingRebuildsTheButtons) {
    SkinOwnership::SetUnlocked(1, true);
    // Skin 5 was never unlocked here, yet it can be shown; the first showing sets up buttons that
    // the second has to replace.
    popup->ShowSkinReward(5);
    popup->closeButton->onClick.Invoke();
    popup->ShowSkinReward(1);
    EXPECT_FALSE(Shown(popup->confirmButton.Get()));
    EXPECT_TRUE(Shown(popup->applyButton.Get()));
    popup->closeButton->onClick.Invoke();
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Locked) << "closing takes nothing";
    // One report for each of the two showings, so the guard against double taps must be rearmed
    // when the popup opens again.
    EXPECT_EQ(closed, 2);
}

TEST_F(CollectPanelTest, EveryEarlyStopStillReportsClosing) {
    const int count = popup->skinCatalog->Count();
    // Valid indexes run from 0 to count - 1, so -1 and count are the nearest misses on either
    // side.
    for (int bad : {-1, count, count + 10}) {
        const int before = closed;
        EXPECT_FALSE(popup->CanShowSkinReward(bad));
        popup->ShowSkinReward(bad);
        // A caller waiting for the popup to close would hang if a rejected reward stayed silent.
        EXPECT_EQ(closed, before + 1) << bad;
        EXPECT_FALSE(popup->IsShown());
    }
    // Without a catalogue even a small index such as 2 has nothing to look up.
    popup->skinCatalog = nullptr;
    popup->ShowSkinReward(2);
    // Three bad indexes and one missing catalogue make four reports.
    EXPECT_EQ(closed, 4);
}

TEST_F(CollectPanelTest, TheLevelFlowGoesOnWhenTheRewardCannotShow) {
    auto cfg = std::make_shared<Korvane::Managers::LevelOrderConfig>();
    // The last value is the level's reward skin: 99 lies outside the catalogue, while 3 in the
    // next entry can be shown.
    cfg->levelSequence.emplace_back("Level1", "", true, 99);
    cfg->levelSequence.emplace_back("Level2", "", true, 3);
    engine::GameObject* g = engine::CreateGameObject("LevelManager");
    g->SetActive(false);
    auto* lm = g->AddComponent<Korvane::Managers::LevelManager>();
    lm->levelOrderConfig = cfg;
    g->SetActive(true);
    EXPECT_FALSE(lm->CheckAndShowSkinReward(0)) << "index beyond the catalogue: the victory panel goes on";
    EXPECT_FALSE(popup->IsShown());
    // True tells the caller that the popup has taken over, while false lets it continue to the
    // victory panel at once.
    EXPECT_TRUE(lm->CheckAndShowSkinReward(1));
    EXPECT_TRUE(popup->IsShown());
}
