/*
 * Exercises the skin picker grid, which lays a group of skins out in three columns and keeps cells
 * only for a window of rows. A test builds the grid, hands over parallel lists through Group,
 * calls RebuildItemsAndSnapTo to get cells, then reads them by local index or invokes their
 * events. Local indices are positions in the group, while global indices name the skin and are
 * what ownership and selection events use. Cell looks follow stored ownership and the level list,
 * so these are set before a rebuild or followed by a refresh.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "game/Managers/LevelManager.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinPreviewItem.h"
#include "game/Skins/SkinSave.h"
#include "game/Skins/SkinScrollSnap.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/Skins/SkinTestSupport.h"

using Acq = SkinCatalog::SkinAcquisitionType;
using Status = SkinOwnership::SkinStatus;

namespace {

// SetUp prepares only the resource root and the level state. Each test calls MakeGrid itself,
// because the viewport height decides how many rows get cells.
class SkinGridTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        // Clears level manager state that could outlast a test, so a reward label appears only
        // where a test adds its own levels.
        Korvane::Managers::LevelManager::ResetForTesting();
    }
    void TearDown() override {
        engine::Resources::SetRoot(previousRoot);
        GameTest::TearDown();
    }
    // The grid in a viewport of `viewportHeight` units, with the shipped cell template.
    SkinScrollSnap* MakeGrid(float viewportHeight = 700.f) {
        engine::GameObject* canvas = engine::CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->UseTransform<engine::RectTransform>();
        engine::GameObject* root = engine::CreateGameObject("Grid", canvas->transform());
        // Inactive until the content, the cell template and the icons are assigned, so the grid
        // first wakes with all of them in place.
        root->SetActive(false);
        auto* rt = root->UseTransform<engine::RectTransform>();
        rt->SetSizeDelta({700.f, viewportHeight});
        auto* content = engine::CreateGameObject("Content", rt)->UseTransform<engine::RectTransform>();
        auto* sr = root->AddComponent<engine::ScrollRect>();
        sr->content = content;
        grid = root->AddComponent<SkinScrollSnap>();
        grid->itemTemplate = engine::Resources::Load<engine::Template>("skins/SkinCell");
        grid->coinAcquisitionIcon = engine::Sprite::Builtin("builtin/circle");
        grid->adAcquisitionIcon = engine::Sprite::Builtin("builtin/rounded");
        grid->lockedAcquisitionIcon = engine::Sprite::Builtin("builtin/white");
        root->SetActive(true);
        return grid;
    }
    void Group(const std::vector<int>& globals, const std::vector<Acq>& types = {},
               const std::vector<int>& costs = {}, const std::vector<bool>& heads = {}) {
        // This vector and any defaulted arguments live only for this call, so SetGroup has to take
        // what it needs before it returns. One sprite per global index keeps the lists the same
        // length.
        std::vector<std::shared_ptr<engine::Sprite>> sprites(globals.size(),
                                                             engine::Sprite::Builtin("builtin/white"));
        grid->SetGroup(&sprites, &globals, &types, &costs, nullptr, &heads);
    }
    // Looks a cell up by its position in the group, not by skin number. The result is null when
    // that position has no active cell, for example when it is scrolled far away, so check it
    // after scrolling.
    SkinPreviewItem* Cell(int local) {
        auto it = grid->ActiveItems().find(local);
        return it == grid->ActiveItems().end() ? nullptr : it->second.Get();
    }
    // A missing component counts as not shown. Only the object's own flag is read, so a hidden
    // parent makes no difference.
    static bool Shown(engine::Component* c) { return c && c->gameObject()->ActiveSelf(); }
    engine::RectTransform* Content() { return grid->content.Get(); }

    SkinScrollSnap* grid = nullptr;
    std::string previousRoot;
};

}  // namespace

TEST_F(SkinGridTest, CellsArePlacedByFormula) {
    // Far taller than the 672 units of content, so all rows have cells to measure.
    MakeGrid(5000.f);
    Group({0, 1, 2, 3, 4, 5, 6});
    grid->RebuildItemsAndSnapTo(0);
    // 648 for the rows plus 24 for the gaps makes 672: gaps lie between rows only, with none above
    // the first or below the last.
    EXPECT_FLOAT_EQ(Content()->SizeDelta().y, 3 * 216.f + 2 * 12.f) << "7 skins, 3 columns: 3 rows";
    ASSERT_EQ(grid->ActiveItems().size(), 7u);
    // Cells are anchored at the top centre, so x counts from the middle: 105 - 654 / 2 = -222,
    // which puts the columns at -222, 0 and 222. The rows centre on -108, -336 and -564.
    const float left = 210.f / 2 - (3 * 210.f + 2 * 12.f) / 2;
    for (int i = 0; i < 7; ++i) {
        engine::RectTransform* r = Cell(i)->Rect();
        EXPECT_FLOAT_EQ(r->AnchoredPosition().x, left + 222.f * static_cast<float>(i % 3)) << i;
        EXPECT_FLOAT_EQ(r->AnchoredPosition().y, -228.f * static_cast<float>(i / 3) - 108.f) << i;
        EXPECT_EQ(r->AnchorMin(), engine::Vector2(0.5f, 1.f));
    }
    EXPECT_FLOAT_EQ(Cell(6)->Rect()->AnchoredPosition().x, left) << "the short last row starts at the left";
}

TEST_F(SkinGridTest, EmptyGroupAndShortGroup) {
    MakeGrid();
    Group({});
    grid->RebuildItemsAndSnapTo(3);
    EXPECT_TRUE(grid->ActiveItems().empty());
    // Only the local index shows that nothing is selected. The global index reads 0 here, which is
    // also a real skin number.
    EXPECT_EQ(grid->CurrentIndex(), -1);
    EXPECT_EQ(grid->CurrentGlobalIndex(), 0);
    int raised = 0;
    grid->OnSelectedIndexChanged.Add([&](int) { ++raised; });
    grid->SnapTo(0);
    EXPECT_EQ(raised, 0);

    Group({4, 5});
    grid->RebuildItemsAndSnapTo(9);
    EXPECT_EQ(grid->CurrentIndex(), 1) << "clamped";
    grid->SnapTo(0);
    // The count covers the rebuild as well as the snap: landing on index 1 during the rebuild
    // raised nothing, and the move to 0 raised once.
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(grid->IsScrolling()) << "shorter than the viewport: never scrolls";
    EXPECT_FLOAT_EQ(Content()->AnchoredPosition().y, 0.f);
}

TEST_F(SkinGridTest, SelectionLookAndBorderThreshold) {
    MakeGrid();
    Group({0, 1, 2});
    grid->RebuildItemsAndSnapTo(1);
    EXPECT_NEAR(Cell(1)->Rect()->LocalScale().x, 1.1f, 1e-6);
    EXPECT_TRUE(Shown(Cell(1)->highlightBorder.Get()));
    EXPECT_FLOAT_EQ(Cell(0)->Rect()->LocalScale().x, 1.f);
    // The border needs a factor above 0.95, so exactly 0.95 keeps it hidden and 0.96 shows it.
    Cell(0)->UpdateVisualByProximity(0.95f);
    EXPECT_FALSE(Shown(Cell(0)->highlightBorder.Get()));
    Cell(0)->UpdateVisualByProximity(0.96f);
    EXPECT_TRUE(Shown(Cell(0)->highlightBorder.Get()));
    // Factors below 0 are clamped, so a far away cell cannot shrink below its normal size.
    Cell(0)->UpdateVisualByProximity(-3.f);
    EXPECT_FLOAT_EQ(Cell(0)->LerpFactor(), 0.f);
}

TEST_F(SkinGridTest, ScrollingReusesPooledCellsAndCentresTheSelection) {
    MakeGrid(700.f);
    std::vector<int> many;
    for (int i = 0; i < 60; ++i) many.push_back(i);
    Group(many);
    grid->RebuildItemsAndSnapTo(0);
    const size_t window = grid->ActiveItems().size();
    EXPECT_LT(window, 60u) << "virtualised";
    // The window is made of whole rows, so its size is a multiple of the three columns.
    EXPECT_EQ(window % 3, 0u);
    std::set<const SkinPreviewItem*> seen;
    for (auto& [i, c] : grid->ActiveItems()) seen.insert(c.Get());

    // SnapTo animates, so the grid is still scrolling right after the call and needs frames to
    // arrive. ScrollToItem with true, used below, is checked without running any.
    grid->SnapTo(45);  // row 15
    EXPECT_TRUE(grid->IsScrolling());
    engine.RunSeconds(0.5);
    EXPECT_FALSE(grid->IsScrolling());
    // 108 + 3420 - 350 = 3178. The content is 20 * 216 + 19 * 12 = 4548 high and can scroll by at
    // most 3848, so neither end gets in the way.
    const float target = 216.f / 2 + 228.f * 15 - 700.f / 2;
    EXPECT_FLOAT_EQ(Content()->AnchoredPosition().y, target) << "the row's centre in the middle of the view";
    ASSERT_TRUE(Cell(45));
    // Jumps from end to end and back, so the whole window is replaced each time and cells have to
    // pass through the pool.
    grid->ScrollToItem(0, true);
    grid->ScrollToItem(59, true);
    grid->ScrollToItem(0, true);
    EXPECT_LE(grid->ActiveItems().size(), window);
    // Leaves room for a second window while old and new rows change places, but not for a new set
    // of cells on each jump.
    EXPECT_LE(grid->CellsMade(), static_cast<int>(2 * window)) << "cells come back from the pool";
    size_t reused = 0;
    for (auto& [i, c] : grid->ActiveItems()) reused += seen.count(c.Get());
    EXPECT_GT(reused, 0u);
    // Scrolling past the end is clamped.
    grid->ScrollToItem(59, true);
    // Centring row 19 would need 108 + 4332 - 350 = 4090, which is past the limit of 3848.
    EXPECT_FLOAT_EQ(Content()->AnchoredPosition().y, Content()->SizeDelta().y - 700.f);
}

TEST_F(SkinGridTest, CellLooksPerStatusAndTheStalePriceFault) {
    MakeGrid(5000.f);
    SkinOwnership::SetOwned(3, true);
    // 13 is locked and no level rewards it: no unlock source; 12 is the check-in skin.
    Group({3, 14, 15, 12, 13},
          {Acq::CoinPurchase, Acq::CoinPurchase, Acq::AdReward, Acq::AdReward, Acq::CoinPurchase},
          {400, 0, 0, 0, 600});
    // Local 0 to 4 are now skins 3, 14, 15, 12 and 13. Skin 3 is owned through the call above, 14
    // and 15 are unlocked by their index, and 12 and 13 are locked.
    grid->RebuildItemsAndSnapTo(0);
    SkinPreviewItem* owned = Cell(0);
    EXPECT_FALSE(Shown(owned->acquisitionIcon.Get()));
    EXPECT_FALSE(Shown(owned->sourceText.Get()));
    SkinPreviewItem* freeCoin = Cell(1);
    EXPECT_EQ(freeCoin->acquisitionIcon->sprite, grid->coinAcquisitionIcon);
    EXPECT_TRUE(Shown(freeCoin->sourceText.Get()));
    EXPECT_EQ(freeCoin->sourceText->text, "") << "cost 0: an empty plate";
    EXPECT_EQ(Cell(2)->acquisitionIcon->sprite, grid->adAcquisitionIcon);
    EXPECT_FALSE(Shown(Cell(2)->sourceText.Get()));
    EXPECT_EQ(Cell(3)->sourceText->text, "SIGNIN");
    // Being locked comes before the way of getting the skin: its type is AdReward, yet the lock
    // icon shows and not the video one.
    EXPECT_EQ(Cell(3)->acquisitionIcon->sprite, grid->lockedAcquisitionIcon);
    EXPECT_EQ(Cell(3)->iconImage->color, Cell(3)->unownedColor);
    EXPECT_FALSE(Shown(Cell(4)->sourceText.Get()));

    // A cell that showed a price, reused for a locked skin without a source, shows no price.
    Group({14, 13}, {Acq::CoinPurchase, Acq::CoinPurchase}, {400, 600});
    grid->RebuildItemsAndSnapTo(0);
    SkinPreviewItem* priced = Cell(0);
    EXPECT_EQ(priced->sourceText->text, "400");
    // Swapping the two skins puts locked 13 at the position that showed 400 and moves the price to
    // local 1.
    Group({13, 14}, {Acq::CoinPurchase, Acq::CoinPurchase}, {600, 400});
    grid->RebuildItemsAndSnapTo(0);
    grid->RefreshItemStates();
    SkinPreviewItem* locked = Cell(0);
    EXPECT_FALSE(Shown(locked->sourceText.Get())) << locked->sourceText->text;
    EXPECT_EQ(Cell(1)->sourceText->text, "400");
}

TEST_F(SkinGridTest, RefreshAfterABuyDropsThePriceAndLevelRewardsLabelLockedCells) {
    auto cfg = std::make_shared<Korvane::Managers::LevelOrderConfig>();
    // All six levels carry the value 5, but only the third has its flag set, so skin 5 gets the
    // label of level 3 alone.
    for (int i = 1; i <= 6; ++i) cfg->levelSequence.emplace_back("Level" + std::to_string(i), "", i == 3, 5);
    engine::GameObject* g = engine::CreateGameObject("LevelManager");
    g->SetActive(false);
    g->AddComponent<Korvane::Managers::LevelManager>()->levelOrderConfig = cfg;
    g->SetActive(true);
    MakeGrid(5000.f);
    Group({5, 14}, {Acq::CoinPurchase, Acq::CoinPurchase}, {400, 400});
    grid->RebuildItemsAndSnapTo(0);
    EXPECT_EQ(Cell(0)->sourceText->text, "LV 3");
    EXPECT_EQ(Cell(1)->sourceText->text, "400");
    SkinOwnership::SetOwned(14, true);
    // Brings the existing cells in line with the new ownership without a rebuild. The cost of 400
    // is still in the group, but an owned skin shows neither price nor icon.
    grid->RefreshItemStates();
    EXPECT_FALSE(Shown(Cell(1)->sourceText.Get()));
    EXPECT_FALSE(Shown(Cell(1)->acquisitionIcon.Get()));
}

TEST_F(SkinGridTest, TapsSelectAndActionsCarryTheCellContext) {
    MakeGrid();
    SkinOwnership::SetOwned(2, true);
    Group({2, 7, 15, 16}, {Acq::CoinPurchase, Acq::CoinPurchase, Acq::AdReward, Acq::CoinPurchase},
          {400, 600, 0, 400}, {false, false, false, true});
    grid->RebuildItemsAndSnapTo(0);
    std::vector<SkinScrollSnap::ItemActionContext> asks;
    std::vector<int> selected;
    // Subscribed after the rebuild, so the two lists hold only what the taps below cause.
    grid->OnItemActionRequested.Add([&](SkinScrollSnap::ItemActionContext c) { asks.push_back(c); });
    grid->OnSelectedIndexChanged.Add([&](int g) { selected.push_back(g); });

    // Cell events carry the global index, so the grid has to find skin 7 at local 1 before it can
    // select it.
    Cell(1)->OnActionButtonClicked.Invoke(7);  // locked: selects only
    EXPECT_EQ(grid->CurrentIndex(), 1);
    EXPECT_TRUE(asks.empty());
    Cell(0)->OnActionButtonClicked.Invoke(2);
    ASSERT_EQ(asks.size(), 1u);
    // The context joins what the lists say about the entry with its ownership status, so a
    // listener need not look either up again.
    EXPECT_EQ(asks[0].Status, Status::Owned);
    EXPECT_EQ(asks[0].LocalIndex, 0);
    Cell(2)->OnActionButtonClicked.Invoke(15);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[1].AcquisitionType, Acq::AdReward);
    EXPECT_EQ(asks[1].Cost, 0);
    EXPECT_EQ(asks[1].Status, Status::Unlocked);
    Cell(3)->OnItemClicked.Invoke(16);
    // Selection is reported by global index, once per change. The action button selects too, which
    // is why 7, 2 and 15 are here along with the plain tap on 16.
    EXPECT_EQ(selected, (std::vector<int>{7, 2, 15, 16}));
    EXPECT_EQ(asks.size(), 2u) << "a tap on the cell only selects";
    // An index that no entry of the group has is ignored and leaves the selection alone.
    Cell(3)->OnItemClicked.Invoke(99);  // not in the group
    EXPECT_EQ(selected.size(), 4u);

    // The equipped badge follows the stored head skin.
    EXPECT_FALSE(Shown(Cell(3)->equippedIcon.Get()));
    SkinSave::SaveHeadIndex(16);
    // The badge is read from the save on this call; storing the head index is not enough to test
    // it.
    grid->RefreshEquippedStates();
    EXPECT_TRUE(Shown(Cell(3)->equippedIcon.Get()));
}

TEST_F(SkinGridTest, ShortSideListsDefaultPerEntry) {
    MakeGrid();
    std::vector<std::shared_ptr<engine::Sprite>> sprites(2, engine::Sprite::Builtin("builtin/white"));
    std::vector<int> globals{14, 15};
    std::vector<Acq> types{Acq::AdReward};  // shorter: replaced
    grid->SetGroup(&sprites, &globals, &types, nullptr, nullptr, nullptr);
    grid->RebuildItemsAndSnapTo(0);
    std::vector<SkinScrollSnap::ItemActionContext> asks;
    grid->OnItemActionRequested.Add([&](SkinScrollSnap::ItemActionContext c) { asks.push_back(c); });
    Cell(0)->OnActionButtonClicked.Invoke(14);
    ASSERT_EQ(asks.size(), 1u);
    // The first entry says AdReward and still does not count: a list shorter than the group is
    // dropped whole, not padded. Lists passed as null give cost 0 and no head skin.
    EXPECT_EQ(asks[0].AcquisitionType, Acq::CoinPurchase);
    EXPECT_EQ(asks[0].Cost, 0);
    EXPECT_FALSE(asks[0].IsHeadSkin);
}
