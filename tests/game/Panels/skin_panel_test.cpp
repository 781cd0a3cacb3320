/*
 * Exercises the skin gallery from the shipped template against a hero model, a wallet and an SDK
 * that records toasts. A test opens the gallery, picks a tab by group number and taps a cell by
 * its catalogue index, then checks ownership, coins, the stored selection and the textures on the
 * hero. Body skins and head skins are stored separately, so equipping one must leave the other
 * alone. Video purchases are answered by callbacks that the tests hold back and fire themselves.
 * Unlock states and wallet amounts are set before the gallery opens.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Panels/SkinPanel.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"
#include "tests/game/Panels/MenuTestSupport.h"

using Korvane::Managers::CoinManager;
using Status = SkinOwnership::SkinStatus;

namespace {

// The recording adapter that also records toasts.
class ToastSdk : public korvane_test::RecordingSdk {
public:
    // The toast list is shared with the fixture, which can therefore read it while the SDK owns
    // the adapter.
    ToastSdk(std::shared_ptr<Shared> s, std::shared_ptr<std::vector<std::string>> toasts)
        : RecordingSdk(std::move(s)), toasts_(std::move(toasts)) {}
    // Stores text and duration in one string. std::to_string prints six decimals, so a duration of
    // 1.5 is recorded as "1.500000".
    int32_t ShowToast(const std::string& text, bool, float duration) override {
        toasts_->push_back(text + " " + std::to_string(duration));
        return 1;
    }

private:
    std::shared_ptr<std::vector<std::string>> toasts_;
};

class SkinPanelTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        auto shared = sdk;
        auto recorded = toasts;
        // The current SDK instance is dropped before the factory is replaced, and SDKInitialize()
        // comes last so that it starts with the toast recorder. The factory captures copies of the
        // shared pointers, not the fixture.
        Zandro::ZandroSdk::SetInstanceNull();
        Zandro::ZandroSdk::SetAdapterFactoryForTesting(
            [shared, recorded] { return std::make_unique<ToastSdk>(shared, recorded); });
        MySDKManager::SDKInitialize();
        wallet = engine::CreateGameObject("Coins")->AddComponent<CoinManager>();
        // Covers either coin price, 400 or 600; tests about a short balance lower it before
        // opening.
        wallet->SetCurrentCoins(2000);
        hero = MakeHero();
    }

    // Builds a stand-alone model with a body and a helmet renderer. It stays inactive until the
    // catalogue and both renderers are assigned, so the controller becomes active with all three
    // in place.
    PlayerSkinController* MakeHero() {
        engine::GameObject* model = engine::CreateGameObject("HeroModel");
        model->SetActive(false);
        heroBody = engine::CreatePrimitive(engine::PrimitiveType::Capsule, "Torso", model->transform())
                       ->GetComponent<engine::MeshRenderer>();
        heroHelmet = engine::CreatePrimitive(engine::PrimitiveType::Sphere, "Skull", model->transform())
                         ->GetComponent<engine::MeshRenderer>();
        auto* c = model->AddComponent<PlayerSkinController>();
        c->skinCatalog = engine::Resources::LoadConfig<SkinCatalog>("skins/SkinCatalog");
        c->heroesBaseRenderer = heroBody;
        c->helmetRenderer = heroHelmet;
        model->SetActive(true);
        return c;
    }
    // Instantiates the template on the first call and reopens the same panel afterwards, so a
    // second Open() in a test also checks what the panel carries over from its last opening.
    SkinPanel* Open() {
        if (!panel) {
            engine::GameObject* go =
                engine::Instantiate(engine::Resources::Load<engine::Template>("panels/SkinPanel"));
            panel = go->GetComponent<SkinPanel>();
        }
        panel->Open();
        engine.RunSeconds(1.0);  // faded in
        return panel;
    }
    SkinScrollSnap* Grid() { return panel->scrollSnap.Get(); }
    // Finds a cell by catalogue index, not by its position in the tab. Only the grid's active
    // items are searched, so a skin from another tab gives null and the test has to call
    // SwitchGroup() first.
    SkinPreviewItem* CellOf(int global) {
        for (auto& [i, c] : Grid()->ActiveItems())
            if (c && c->SkinIndex() == global) return c.Get();
        return nullptr;
    }
    // Presses the cell's action button, which buys, equips or unequips depending on the skin's
    // state. A missing cell ends the helper before the null pointer is used.
    void Tap(int global) {
        SkinPreviewItem* cell = CellOf(global);
        ASSERT_TRUE(cell) << global;
        cell->actionButton->onClick.Invoke();
    }
    // Textures are compared by pointer, so a match means the hero wears the very texture object
    // the catalogue holds.
    std::shared_ptr<engine::Texture> HeroBodyTexture() const { return heroBody->sharedMaterial->texture; }
    std::shared_ptr<engine::Texture> HeroHelmetTexture() const { return heroHelmet->sharedMaterial->texture; }
    const SkinCatalog& Catalog() const { return *panel->skinCatalog; }

    std::shared_ptr<std::vector<std::string>> toasts = std::make_shared<std::vector<std::string>>();
    CoinManager* wallet = nullptr;
    PlayerSkinController* hero = nullptr;
    engine::MeshRenderer* heroBody = nullptr;
    engine::MeshRenderer* heroHelmet = nullptr;
    SkinPanel* panel = nullptr;
};

}  // namespace

TEST_F(SkinPanelTest, OpeningResetsASelectionBeyondTheCatalogueAndSelectsTheStoredSkin) {
    SkinSave::SaveSelectedIndex(25);
    Open();
    // The fallback of -1 shows that 0 was really written back, not just returned as a default.
    EXPECT_EQ(SkinSave::LoadSelectedIndex(-1), 0);
    EXPECT_EQ(Grid()->CurrentGlobalIndex(), 0);
    EXPECT_TRUE(panel->heroModelViewer->IsViewerVisible());
    EXPECT_EQ(panel->CurrentGroup(), 0);
    EXPECT_EQ(Grid()->ItemsCount(), static_cast<int>(panel->BuildGroupData(0).globalIndices.size()));
}

TEST_F(SkinPanelTest, GroupsAndPrices) {
    Open();
    const SkinPanel::GroupData coins = panel->BuildGroupData(0);
    for (size_t i = 0; i < coins.globalIndices.size(); ++i) {
        const int g = coins.globalIndices[i];
        // Catalogue indices 7 to 13 cost 600 and the other coin skins 400. The costs run parallel
        // to globalIndices, so the same i serves both lists.
        EXPECT_EQ(coins.costs[i], g >= 7 && g <= 13 ? 600 : 400) << g;
        EXPECT_EQ(Catalog().items[static_cast<size_t>(g)].category, SkinCatalog::SkinCategory::Normal);
    }
    for (int c : panel->BuildGroupData(1).costs) EXPECT_EQ(c, 0) << "video skins carry no price";
    const SkinPanel::GroupData emoji = panel->BuildGroupData(2);
    ASSERT_FALSE(emoji.globalIndices.empty());
    for (bool head : emoji.isHeadSkins) EXPECT_TRUE(head);
    EXPECT_TRUE(panel->BuildGroupData(3).globalIndices.empty());

    // Ads suppressed: the video tab is empty and the emoji tab keeps its coin skins only.
    AdBlockManager* ab = engine::CreateGameObject("AdBlock")->AddComponent<AdBlockManager>();
    ab->levelBlockEnabled = 1;
    ab->levelCount = 99;
    // Makes sure these two values really block ads before the groups are judged by it.
    ASSERT_TRUE(ab->IsAdBlocked());
    EXPECT_TRUE(panel->BuildGroupData(1).globalIndices.empty());
    const SkinPanel::GroupData noAdEmoji = panel->BuildGroupData(2);
    // Strictly fewer, so at least one emoji skin is normally had in another way than with coins
    // and drops out here.
    EXPECT_LT(noAdEmoji.globalIndices.size(), emoji.globalIndices.size());
    for (auto t : noAdEmoji.acquisitionTypes) EXPECT_EQ(t, SkinCatalog::SkinAcquisitionType::CoinPurchase);
}

TEST_F(SkinPanelTest, BuyingABodySkinStoresItAndDressesTheHero) {
    // Unlocked means the skin may be bought, not that it is owned; the tap below makes that step.
    SkinOwnership::SetUnlocked(5, true);
    Open();
    const int emoji = panel->BuildGroupData(2).globalIndices[0];
    // A head is stored before the purchase to show that buying a body skin replaces just the body:
    // the hero ends with skin 5 on the torso and the emoji on the helmet.
    SkinSave::SaveHeadIndex(emoji);
    Tap(5);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Owned);
    // 2000 minus the price of 400 for skin 5.
    EXPECT_EQ(wallet->CurrentCoins(), 1600);
    EXPECT_EQ(SkinSave::LoadSelectedIndex(0), 5);
    EXPECT_EQ(SkinSave::LoadHeadIndex(-1), emoji) << "the equipped head stays";
    EXPECT_EQ(HeroBodyTexture(), Catalog().items[5].bodyTexture);
    EXPECT_EQ(HeroHelmetTexture(), Catalog().GetHelmetTexture(&Catalog().items[static_cast<size_t>(emoji)]));
    EXPECT_FALSE(CellOf(5)->acquisitionIcon->gameObject()->ActiveSelf()) << "the price goes at once";
    // Tapping the stored body skin again changes nothing.
    SkinSave::SaveSelectedIndex(5);
    const auto before = HeroBodyTexture();
    Tap(5);
    EXPECT_EQ(HeroBodyTexture(), before);
    EXPECT_EQ(wallet->CurrentCoins(), 1600);
}

TEST_F(SkinPanelTest, TooFewCoinsShowsTheToastAndKeepsTheSkinUnlocked) {
    SkinOwnership::SetUnlocked(5, true);
    // Less than the 400 that skin 5 costs, so the purchase has to be refused.
    wallet->SetCurrentCoins(100);
    Open();
    Tap(5);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Unlocked);
    ASSERT_EQ(toasts->size(), 1u);
    EXPECT_EQ((*toasts)[0], "NEED MORE COINS " + std::to_string(1.5f));
    // The refusal must also release the purchase flag, or later taps would be ignored.
    EXPECT_FALSE(panel->IsProcessingPurchase());
}

TEST_F(SkinPanelTest, EmojiSkinsAreHeadsThatToggle) {
    SkinSave::SaveSelectedIndex(0);
    Open();
    panel->SwitchGroup(2);
    const int emoji = panel->BuildGroupData(2).globalIndices[0];
    ASSERT_EQ(Catalog().items[static_cast<size_t>(emoji)].acquisitionType,
              SkinCatalog::SkinAcquisitionType::CoinPurchase);
    Tap(emoji);  // buy: stored as the head, the body stays
    EXPECT_EQ(SkinOwnership::GetSkinStatus(emoji), Status::Owned);
    EXPECT_EQ(SkinSave::LoadHeadIndex(-1), emoji);
    EXPECT_EQ(SkinSave::LoadSelectedIndex(-1), 0);
    EXPECT_TRUE(CellOf(emoji)->equippedIcon->gameObject()->ActiveSelf());
    EXPECT_EQ(HeroHelmetTexture(), Catalog().GetHelmetTexture(&Catalog().items[static_cast<size_t>(emoji)]));
    Tap(emoji);  // owned and equipped: unequip
    // -1 stands for no head equipped. The helmet then falls back to the texture of body skin 0,
    // which stayed selected throughout.
    EXPECT_EQ(SkinSave::LoadHeadIndex(-1), -1);
    EXPECT_FALSE(CellOf(emoji)->equippedIcon->gameObject()->ActiveSelf());
    EXPECT_EQ(HeroHelmetTexture(), Catalog().items[0].bodyTexture) << "the body skin's own helmet";
}

TEST_F(SkinPanelTest, TabSwitchesRebuildWithoutTouchingThePreview) {
    Open();
    auto* body = panel->heroModelViewer->heroesBaseRenderer.Get();
    // Keeps the material pointer, so even an identical replacement on the preview would be noticed
    // below.
    const auto shown = body->sharedMaterial;
    panel->SwitchGroup(0);  // already shown: nothing
    EXPECT_EQ(Grid()->CurrentGlobalIndex(), 0);
    panel->SwitchGroup(1);
    EXPECT_EQ(panel->CurrentGroup(), 1);
    // CurrentIndex() is the position within the tab, while CurrentGlobalIndex() is the catalogue
    // index; the first cell is 0 in one and the group's first entry in the other.
    EXPECT_EQ(Grid()->CurrentIndex(), 0) << "the stored skin is elsewhere: the first cell";
    EXPECT_EQ(body->sharedMaterial, shown);
    EXPECT_EQ(Grid()->CurrentGlobalIndex(), panel->BuildGroupData(1).globalIndices[0]);
}

TEST_F(SkinPanelTest, AVideoThatNeverSettlesBlocksCoinsOnlyUntilTheVideoOrThePanelEnds) {
    SkinOwnership::SetUnlocked(5, true);
    std::vector<std::pair<Zandro::Action, Zandro::Action>> pending;
    // Keeps the success and failure callbacks unanswered, so the request stays open until the test
    // fires one.
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action fail) { pending.emplace_back(ok, fail); };
    Open();
    panel->SwitchGroup(1);
    const int video = panel->BuildGroupData(1).globalIndices.back();  // above 13: unlocked
    Tap(video);
    ASSERT_EQ(Calls("ShowVideo {\"scene\":\"skin_get\"").size(), 1u);
    EXPECT_TRUE(panel->IsProcessingPurchase());
    panel->SwitchGroup(0);
    Tap(5);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Unlocked) << "a coin tap during the video is ignored";
    // The panel closes and opens again: the old request no longer blocks.
    panel->Close();
    engine.RunSeconds(1.0);
    // The same panel instance opens again, so the flag has to be cleared by closing or opening and
    // not by a new object.
    Open();
    EXPECT_FALSE(panel->IsProcessingPurchase());
    Tap(5);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Owned);
    // The stale video answer arrives: it neither grants nor clears this opening's state.
    pending[0].first();
    EXPECT_EQ(SkinOwnership::GetSkinStatus(video), Status::Unlocked);
}

TEST_F(SkinPanelTest, AVideoGrantOwnsTheSkinAndAFailureClearsTheFlag) {
    std::vector<std::pair<Zandro::Action, Zandro::Action>> pending;
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action fail) { pending.emplace_back(ok, fail); };
    Open();
    panel->SwitchGroup(1);
    const int video = panel->BuildGroupData(1).globalIndices.back();
    Tap(video);
    // The second callback of a pair reports failure, the first success.
    pending.back().second();
    EXPECT_FALSE(panel->IsProcessingPurchase());
    EXPECT_EQ(SkinOwnership::GetSkinStatus(video), Status::Unlocked);
    // This tap gets through because the failure cleared the flag. It adds a new pair, so back()
    // now refers to the second request.
    Tap(video);
    pending.back().first();
    EXPECT_EQ(SkinOwnership::GetSkinStatus(video), Status::Owned);
    EXPECT_EQ(SkinSave::LoadSelectedIndex(0), video);
    EXPECT_EQ(HeroBodyTexture(), Catalog().items[static_cast<size_t>(video)].bodyTexture);
}

TEST_F(SkinPanelTest, BackClosesWithItsAnalyticsEvent) {
    Open();
    panel->backButton->onClick.Invoke();
    engine.RunSeconds(1.0);
    EXPECT_FALSE(panel->IsOpen());
    ASSERT_FALSE(Events("ue").empty());
    // Searches for single fields, so the check does not depend on their order or on the rest of
    // the event.
    EXPECT_NE(Events("ue").back().find("\"ue_click\":\"click_home\""), std::string::npos);
    EXPECT_NE(Events("ue").back().find("\"ue_scene\":\"skinPanel\""), std::string::npos);
    EXPECT_FALSE(panel->heroModelViewer->IsViewerVisible());
}

TEST_F(SkinPanelTest, TheHomeSkinButtonOpensTheGalleryOrOnlyWarns) {
    engine::GameObject* canvas = Canvas("Home");
    canvas->SetActive(false);
    HomePanel* home = canvas->AddComponent<HomePanel>();
    home->skinButton = MakeButton("Skin", canvas);
    canvas->SetActive(true);
    engine.RunFrames(1);
    // Counts the recorded "show" events of the gallery; each match adds true, that is 1, to n.
    auto galleryShown = [&] {
        size_t n = 0;
        for (const auto& e : Events("ue"))
            n += e.find("\"ue_action\":\"show\",\"ue_scene\":\"skinPanel\"") != std::string::npos;
        return n;
    };
    Click(home->skinButton.Get());
    EXPECT_EQ(galleryShown(), 0u) << "no gallery anywhere: a warning and no analytics";
    // The gallery appears after the home panel was set up and is not handed to it, so the button
    // has to look for it at the time of the click.
    engine::Instantiate(engine::Resources::Load<engine::Template>("panels/SkinPanel"));
    Click(home->skinButton.Get());
    engine.RunSeconds(1.0);
    SkinPanel* gallery = engine::FindObjectOfType<SkinPanel>(true);
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(gallery->IsOpen());
    EXPECT_EQ(galleryShown(), 1u);
}
