/*
 * Covers the skin rules from storage to the figure on screen: whether a skin is locked, unlocked
 * or owned, which material, texture and mesh it resolves to, and what the hero in a level ends up
 * wearing. Ownership lives in preference keys and falls back on the skin's index when nothing is
 * stored; a purchase also needs the coin wallet. The catalogue tests need no scene. The hero tests
 * store a selection or change the catalogue first where creation matters, because the controller
 * dresses the figure when it becomes active.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/Managers/CoinManager.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/Skins/SkinTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Status = SkinOwnership::SkinStatus;

namespace {

// The wallet is reset on both sides of each test, so one left by an earlier test cannot pay for a
// purchase and none leaks into the next.
class SkinOwnershipTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        CoinManager::ResetForTesting();
    }
    void TearDown() override {
        CoinManager::ResetForTesting();
        GameTest::TearDown();
    }
    // Purchases are never handed this object; they find the wallet themselves, so creating it is
    // enough. A test that skips this call runs without one.
    CoinManager* Wallet(int coins) {
        CoinManager* w = engine::CreateGameObject("Coins")->AddComponent<CoinManager>();
        w->SetCurrentCoins(coins);
        return w;
    }
};

}  // namespace

TEST_F(SkinOwnershipTest, FreshInstallFollowsTheIndexRules) {
    for (int i = 0; i < 25; ++i) {
        // With nothing stored the index alone decides: 0 is owned, 1 to 13 are locked, and 14
        // upwards are unlocked. No catalogue is involved, so the rule also holds for numbers
        // beyond its last skin.
        const Status expected = i == 0 ? Status::Owned : i > 13 ? Status::Unlocked : Status::Locked;
        EXPECT_EQ(SkinOwnership::GetSkinStatus(i), expected) << i;
    }
    // The argument is the value to return when nothing is stored, so -1 stands for no head skin.
    EXPECT_EQ(SkinSave::LoadSelectedIndex(0), 0);
    EXPECT_EQ(SkinSave::LoadHeadIndex(-1), -1);
}

TEST_F(SkinOwnershipTest, StatusComesFromTheTwoStoredKeysAndOnlyOneCounts) {
    Preferences::SetInt("korvane.skin.unlocked.3", 1);
    // The owned key is enough by itself; skin 4 has no unlocked key.
    Preferences::SetInt("korvane.skin.owned.4", 1);
    Preferences::SetInt("korvane.skin.unlocked.5", 2);  // not 1: false
    Preferences::SetInt("korvane.skin.owned.6", -1);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(3), Status::Unlocked);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(4), Status::Owned);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Locked);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(6), Status::Locked);

    SkinOwnership::SetUnlocked(1, true);
    SkinOwnership::SetUnlocked(2, true);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(1), Status::Owned) << "skin 1 is given on unlock";
    EXPECT_EQ(SkinOwnership::GetSkinStatus(2), Status::Unlocked);
    // Writing false never clears the other key.
    SkinOwnership::SetOwned(8, true);
    SkinOwnership::SetUnlocked(8, false);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(8), Status::Owned);
    // Owning a skin also writes its unlocked key. Taking the ownership back therefore leaves skin
    // 9 unlocked, although its index alone would make it locked.
    SkinOwnership::SetOwned(9, true);
    SkinOwnership::SetOwned(9, false);
    EXPECT_EQ(Preferences::GetInt("korvane.skin.unlocked.9"), 1);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(9), Status::Unlocked);
    Reopen();
    EXPECT_EQ(SkinOwnership::GetSkinStatus(1), Status::Owned) << "every write is saved";
}

TEST_F(SkinOwnershipTest, PurchaseSpendsOnlyOnAnUnlockedSkinAndSavesBothTogether) {
    CoinManager* w = Wallet(1000);
    // True means the player has the skin after the call, not that coins were spent, so asking for
    // an owned skin succeeds free of charge.
    EXPECT_TRUE(SkinOwnership::TryPurchaseSkin(0, 400));
    EXPECT_EQ(w->CurrentCoins(), 1000) << "the default skin costs nothing";
    EXPECT_FALSE(SkinOwnership::TryPurchaseSkin(5, 400)) << "locked";
    EXPECT_EQ(w->CurrentCoins(), 1000);

    SkinOwnership::SetUnlocked(5, true);
    // The unlock above is what makes this possible: the same call failed while skin 5 was locked.
    // 1000 - 400 leaves 600.
    EXPECT_TRUE(SkinOwnership::TryPurchaseSkin(5, 400));
    EXPECT_EQ(w->CurrentCoins(), 600);
    EXPECT_TRUE(SkinOwnership::TryPurchaseSkin(5, 400)) << "already owned";
    EXPECT_EQ(w->CurrentCoins(), 600);
    // The spend reached the store with the ownership, without a pause or quit.
    Reopen();
    // The default of -1 would show up if the balance had never been written. Coins and ownership
    // must be stored together, or a restart could keep one without the other.
    EXPECT_EQ(Preferences::GetInt(CoinManager::COIN_SAVE_KEY, -1), 600);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Owned);

    SkinOwnership::SetUnlocked(6, true);
    // One coin short of the price: the call must fail before it touches either the balance or the
    // ownership.
    w->SetCurrentCoins(399);
    EXPECT_FALSE(SkinOwnership::TryPurchaseSkin(6, 400));
    EXPECT_EQ(w->CurrentCoins(), 399);
    EXPECT_EQ(SkinOwnership::GetSkinStatus(6), Status::Unlocked);
    // Checks for the key itself, because a stored 0 would give the same status.
    EXPECT_FALSE(Preferences::HasKey("korvane.skin.owned.6")) << "nothing written";
}

TEST_F(SkinOwnershipTest, PurchaseWithoutAWalletFails) {
    SkinOwnership::SetUnlocked(5, true);
    // Being unlocked is not enough: with nobody to charge, the purchase is refused and the skin
    // stays as it was.
    EXPECT_FALSE(SkinOwnership::TryPurchaseSkin(5, 400));
    EXPECT_EQ(SkinOwnership::GetSkinStatus(5), Status::Unlocked);
}

TEST_F(SkinOwnershipTest, VideoGrantOwnsUnlockedSkinsOnly) {
    // Follows the same pattern as a purchase, without the coins: true for an owned skin, false for
    // a locked one, and a grant for an unlocked one.
    EXPECT_TRUE(SkinOwnership::TryGetSkinByAd(0));
    EXPECT_FALSE(SkinOwnership::TryGetSkinByAd(7));
    EXPECT_EQ(SkinOwnership::GetSkinStatus(7), Status::Locked);
    EXPECT_TRUE(SkinOwnership::TryGetSkinByAd(15)) << "above 13 is always unlocked";
    EXPECT_EQ(SkinOwnership::GetSkinStatus(15), Status::Owned);
    EXPECT_TRUE(SkinOwnership::TryGetSkinByAd(15));
}

TEST_F(SkinOwnershipTest, LegacyGroupsAndHeadToggle) {
    // Pairs sit on the edges of the ranges: 0 to 6 is group 0, 7 to 13 is group 1 and 14 to 19 is
    // group 2. Numbers outside them, such as -3 and 20, fall back to group 0.
    const std::pair<int, int> groups[] = {{-3, 0}, {0, 0},  {6, 0},  {7, 1},
                                          {13, 1}, {14, 2}, {19, 2}, {20, 0}};
    for (auto [index, group] : groups) EXPECT_EQ(SkinOwnership::GetGroupIndex(index), group) << index;
    // The result is the new state: the first call puts head 5 on and the second takes it off,
    // after which loading gives the default again.
    EXPECT_TRUE(SkinSave::ToggleHeadEquipped(5));
    EXPECT_TRUE(SkinSave::IsHeadEquipped(5));
    EXPECT_FALSE(SkinSave::ToggleHeadEquipped(5));
    EXPECT_EQ(SkinSave::LoadHeadIndex(-1), -1);
}

TEST(SkinCatalogTest, ClampedLookupsAndHeadRules) {
    auto c = skin_test::MakeCatalog();
    // Out of range numbers are clamped to the first or last skin, so a null result means that the
    // catalogue is empty.
    EXPECT_EQ(c->GetItem(-5), &c->items[0]);
    EXPECT_EQ(c->GetItem(99), &c->items.back());
    EXPECT_EQ(SkinCatalog().GetItem(0), nullptr);
    EXPECT_EQ(SkinCatalog().GetEffectiveAcquisitionType(3), SkinCatalog::SkinAcquisitionType::CoinPurchase);
    EXPECT_TRUE(c->IsEmojiSkin(16));
    EXPECT_FALSE(c->IsEmojiSkin(2));

    // Both pointers lead into the items vector, so no skin may be added or removed while they are
    // in use.
    const SkinCatalog::SkinItem* plain = c->GetItem(2);
    const SkinCatalog::SkinItem* emoji = c->GetItem(16);
    EXPECT_EQ(c->GetHelmetMaterial(plain), c->sharedBodyMaterial);
    EXPECT_EQ(c->GetHelmetMaterial(emoji), c->sharedHeadMaterial);
    EXPECT_EQ(c->GetHelmetTexture(plain), plain->bodyTexture);
    EXPECT_EQ(c->GetHelmetTexture(emoji), emoji->headTexture);
    // A sphere differs from the cube and cylinder in the catalogue, so a wrong choice of mesh
    // cannot pass by chance.
    auto fallback = engine::Mesh::Primitive(engine::PrimitiveType::Sphere);
    EXPECT_EQ(c->GetHeadMesh(plain, fallback), fallback);
    EXPECT_EQ(c->GetHeadMesh(emoji, fallback), c->emojiHeadMesh);
    EXPECT_EQ(c->GetHeadMesh(c->GetItem(18), fallback), c->items[18].customHeadMesh);
    // Works on a copy so that skin 18 keeps its mesh for the catalogue.
    SkinCatalog::SkinItem noMesh = c->items[18];
    noMesh.customHeadMesh = nullptr;
    EXPECT_EQ(c->GetHeadMesh(&noMesh, fallback), fallback);
    // Each kind of head ends at the fallback when its mesh is missing, and so does a null skin, so
    // a head is never left without a shape.
    c->emojiHeadMesh = nullptr;
    EXPECT_EQ(c->GetHeadMesh(emoji, fallback), fallback);
    EXPECT_EQ(c->GetHeadMesh(nullptr, fallback), fallback);
}

TEST(SkinCatalogTest, ShippedCatalogueLoadsWithTheFixedLayout) {
    // No fixture restores the root here, so the test keeps the old one and puts it back itself.
    const std::string previous = engine::Resources::Root();
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    std::string error;
    auto c = engine::Resources::LoadConfig<SkinCatalog>("skins/SkinCatalog", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_GE(c->Count(), 20);
    ASSERT_TRUE(c->sharedBodyMaterial);
    // Prints the id with each failure, since the art of one skin can be missing while the rest
    // load.
    for (const auto& item : c->items) {
        EXPECT_TRUE(item.icon) << item.id;
        EXPECT_TRUE(item.bodyTexture) << item.id;
    }
    EXPECT_TRUE(c->emojiHeadMesh);
    engine::Resources::SetRoot(previous);
}

// ---------------------------------------------------------------- the in-level hero's look

namespace {

// Dresses a small figure made of primitives. The generated catalogue is a member, so a test can
// change or replace it before MakeHero hands it to the controller.
class PlayerSkinTest : public korvane_test::GameTest {
protected:
    // A hero figure: body, one limb and a helmet, each a mesh renderer with its own material.
    PlayerSkinController* MakeHero() {
        engine::GameObject* model = engine::CreateGameObject("Model");
        // Inactive until the end of this method: the controller dresses the figure as it wakes, so
        // it needs its catalogue and renderers by then. A saved skin must also be stored before
        // this method is called.
        model->SetActive(false);
        body = engine::CreatePrimitive(engine::PrimitiveType::Capsule, "Torso", model->transform())
                   ->GetComponent<engine::MeshRenderer>();
        limb = engine::CreatePrimitive(engine::PrimitiveType::Capsule, "Sleeve", model->transform())
                   ->GetComponent<engine::MeshRenderer>();
        helmet = engine::CreatePrimitive(engine::PrimitiveType::Sphere, "Skull", model->transform())
                     ->GetComponent<engine::MeshRenderer>();
        authored = std::make_shared<engine::Material>();
        // All three parts share one material, so a texture written straight into it would show up
        // on authored, which the tests check.
        for (auto* r : {body, limb, helmet}) r->SetSharedMaterial(authored);
        auto* c = model->AddComponent<PlayerSkinController>();
        c->skinCatalog = catalog;
        c->heroesBaseRenderer = body;
        c->bodyPartRenderers = {engine::Ref<engine::Renderer>(limb)};
        c->helmetRenderer = helmet;
        // Stands for a face detail modelled on the default head. As one of defaultHeadParts it is
        // hidden while another head is worn.
        visor = engine::CreateGameObject("Visor", helmet->transform());
        c->defaultHeadParts = {engine::Ref<engine::GameObject>(visor)};
        model->SetActive(true);
        return c;
    }
    // Null means either no material or a material without a texture.
    static std::shared_ptr<engine::Texture> Tex(const engine::Renderer* r) {
        return r->sharedMaterial ? r->sharedMaterial->texture : nullptr;
    }
    std::shared_ptr<engine::Mesh> HeadMesh() const {
        return helmet->GetComponent<engine::MeshFilter>()->SharedMesh();
    }

    std::shared_ptr<SkinCatalog> catalog = skin_test::MakeCatalog();
    std::shared_ptr<engine::Material> authored;
    engine::MeshRenderer* body = nullptr;
    engine::MeshRenderer* limb = nullptr;
    engine::MeshRenderer* helmet = nullptr;
    engine::GameObject* visor = nullptr;
};

}  // namespace

TEST_F(PlayerSkinTest, CreationWearsTheSavedSkinOnTheSharedMaterial) {
    SkinSave::SaveSelectedIndex(3);
    PlayerSkinController* c = MakeHero();
    EXPECT_EQ(Tex(body), catalog->items[3].bodyTexture);
    EXPECT_EQ(Tex(limb), catalog->items[3].bodyTexture);
    EXPECT_EQ(Tex(helmet), catalog->items[3].bodyTexture) << "a default head wears the body texture";
    // The texture is given per renderer, through the property block as well, so heroes in
    // different skins can use the same catalogue material.
    EXPECT_EQ(c->BodyPropertyBlock().GetTexture("_MainTex"), catalog->items[3].bodyTexture);
    EXPECT_EQ(catalog->sharedBodyMaterial->texture, nullptr) << "the shared material is never changed";
    EXPECT_EQ(authored->texture, nullptr);
    EXPECT_EQ(HeadMesh(), c->DefaultHelmetMesh());
}

TEST_F(PlayerSkinTest, HeadSkinsOnTopOfTheBody) {
    PlayerSkinController* c = MakeHero();
    // Taken while the default head is on, to compare with after the swaps below.
    auto sphere = c->DefaultHelmetMesh();
    SkinSave::SaveHeadIndex(16);
    // The body comes from the argument and the head from the save, so storing 16 first is what
    // puts the emoji head on body 4.
    c->ApplySkinByIndex(4);
    EXPECT_EQ(Tex(body), catalog->items[4].bodyTexture);
    EXPECT_EQ(Tex(helmet), catalog->items[16].headTexture);
    EXPECT_EQ(HeadMesh(), catalog->emojiHeadMesh);
    EXPECT_FALSE(visor->ActiveSelf()) << "the authored face goes with the authored head";
    // A stored head pointing at a default-head skin is ignored: the body's own helmet.
    SkinSave::SaveHeadIndex(5);
    c->ApplySkinByIndex(4);
    EXPECT_EQ(Tex(helmet), catalog->items[4].bodyTexture);
    EXPECT_EQ(HeadMesh(), sphere);
    EXPECT_TRUE(visor->ActiveSelf());
    // A custom head without its mesh keeps the cached default mesh.
    catalog->items[18].customHeadMesh = nullptr;
    // The controller shares this catalogue, so removing the mesh above takes effect without
    // building a new hero.
    c->ApplyHeadSkinOnly(18);
    EXPECT_EQ(HeadMesh(), sphere);
    EXPECT_EQ(Tex(body), catalog->items[4].bodyTexture) << "head only: the body stays";
    // Below 0: the selected body skin's helmet.
    SkinSave::SaveSelectedIndex(7);
    // The figure still wears body 4, but the helmet follows the stored selection, 7, and not the
    // body on screen.
    c->ApplyHeadSkinOnly(-1);
    EXPECT_EQ(Tex(helmet), catalog->items[7].bodyTexture);
}

TEST_F(PlayerSkinTest, NothingToWearLeavesTheLookAsItWas) {
    // Emptied before the hero exists, so its first dressing finds no skin at all.
    catalog->items.clear();
    MakeHero();
    EXPECT_EQ(body->sharedMaterial, authored);
    catalog = skin_test::MakeCatalog();
    // The second case has skins but no material to put them on. MakeHero builds another figure and
    // points body and authored at it, so the last check compares the new pair.
    catalog->sharedBodyMaterial = nullptr;
    MakeHero();
    EXPECT_EQ(body->sharedMaterial, authored);
}
