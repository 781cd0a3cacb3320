/*
 * Runs the hero preview against a live canvas: start-up hides the panel, showing it switches on a
 * camera that films the hero into a raw image, drags turn the hero, and ApplySkin dresses it. The
 * fixture builds one viewer per test with the rig from the assets folder, so each test starts
 * hidden and has to call ShowViewer before its drags can count. Skins come from a generated
 * catalogue, and the caller passes the materials and textures in.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Skins/HeroModelViewer.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/Skins/SkinTestSupport.h"

namespace {

// The display area covers 100 to 300 on both axes: 200 units wide and high at (100, 100), with
// anchors and pivot at the bottom left. The drag test picks its inside and outside points from
// this square, so moving it changes the results.
class ViewerTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        previousRoot = engine::Resources::Root();
        // Has to come before the Load below, because the rig is named relative to this root.
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        engine::GameObject* canvas = engine::CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->UseTransform<engine::RectTransform>()->SetSizeDelta({1000.f, 1000.f});
        engine::GameObject* area = engine::CreateGameObject("Preview", canvas->transform());
        // Stays inactive while it is put together, so the viewer has its raw image and rig prefab
        // before it first becomes active.
        area->SetActive(false);
        auto* rt = area->UseTransform<engine::RectTransform>();
        rt->SetAnchorMin({0.f, 0.f});
        rt->SetAnchorMax({0.f, 0.f});
        rt->SetPivot({0.f, 0.f});
        rt->SetAnchoredPosition({100.f, 100.f});
        rt->SetSizeDelta({200.f, 200.f});
        area->AddComponent<engine::RawImage>();
        viewer = area->AddComponent<HeroModelViewer>();
        viewer->previewRigPrefab = engine::Resources::Load<engine::Template>("skins/HeroPreviewRig");
        area->SetActive(true);
        // The tests expect a viewer that has finished its start-up and has already hidden itself.
        engine.RunFrames(2);
    }
    void TearDown() override {
        engine::Resources::SetRoot(previousRoot);
        GameTest::TearDown();
    }
    engine::PointerEventData At(float x, float y) {
        engine::PointerEventData e;
        e.position = {x, y};
        return e;
    }
    // Reads the angle from the model's transform, while CurrentRotationY is the viewer's own
    // number. Comparing the two shows that a turn reached the model.
    float ModelY() const { return viewer->hero3DModel->EulerAngles().y; }

    HeroModelViewer* viewer = nullptr;
    std::string previousRoot;
};

}  // namespace

TEST_F(ViewerTest, HiddenAfterTheFirstFrameAndFilmedIntoTheDisplayArea) {
    ASSERT_TRUE(viewer->IsInitialized());
    ASSERT_TRUE(viewer->hero3DModel);
    EXPECT_FALSE(viewer->IsViewerVisible());
    EXPECT_FLOAT_EQ(viewer->PanelCanvasGroup()->Alpha(), 0.f);
    auto* cam = viewer->PreviewRig()->GetComponentInChildren<engine::Camera>(true);
    ASSERT_TRUE(cam && cam->targetTexture);
    EXPECT_EQ(viewer->modelDisplayArea->texture, cam->targetTexture)
        << "the raw image shows the render texture";
    EXPECT_FALSE(cam->Enabled()) << "no filming while hidden";
    viewer->ShowViewer();
    EXPECT_TRUE(cam->Enabled());
    EXPECT_TRUE(viewer->hero3DModel->gameObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(viewer->PanelCanvasGroup()->Alpha(), 1.f);
}

TEST_F(ViewerTest, DragRuleDeadZoneClampAndDirection) {
    viewer->ShowViewer();
    const float start = viewer->CurrentRotationY();
    EXPECT_FLOAT_EQ(start, 90.f);
    auto e = At(150.f, 150.f);
    viewer->OnBeginDrag(e);
    // The rate is 1.5 degrees per pixel. This 0.4 px is held back without moving the reference
    // point, so the next event measures 0.8 px from 150 and turns 0.8 * 1.5 = 1.2 degrees.
    e = At(150.4f, 150.f);
    viewer->OnDrag(e);
    EXPECT_FLOAT_EQ(viewer->CurrentRotationY(), start) << "0.4 px: not applied";
    e = At(150.8f, 150.f);
    viewer->OnDrag(e);
    EXPECT_NEAR(viewer->CurrentRotationY(), start - 1.2f, 1e-4) << "0.8 px accumulated: right turns negative";
    // At the normal rate 20 px would give 30 degrees, so this step reaches the limit for a single
    // event.
    e = At(130.8f, 150.f);
    viewer->OnDrag(e);
    EXPECT_NEAR(viewer->CurrentRotationY(), start - 1.2f + 12.f, 1e-4) << "20 px left: clamped to +12";
    EXPECT_NEAR(ModelY(), viewer->CurrentRotationY(), 1e-3);
    viewer->OnEndDrag(e);

    // A drag that starts outside begins turning at its first event inside.
    const float before = viewer->CurrentRotationY();
    e = At(20.f, 150.f);
    viewer->OnBeginDrag(e);
    e = At(40.f, 150.f);
    viewer->OnDrag(e);
    EXPECT_FLOAT_EQ(viewer->CurrentRotationY(), before);
    // The 80 px since the last event must not count, or the model would jump as the pointer
    // enters. The next event is measured from 120: 4 px * 1.5 = 6 degrees.
    e = At(120.f, 150.f);
    viewer->OnDrag(e);
    EXPECT_FLOAT_EQ(viewer->CurrentRotationY(), before) << "the first event inside only starts";
    e = At(124.f, 150.f);
    viewer->OnDrag(e);
    EXPECT_NEAR(viewer->CurrentRotationY(), before - 6.f, 1e-4);

    // Hiding and showing puts the model back at 90 degrees.
    viewer->HideViewer();
    viewer->ShowViewer();
    EXPECT_FLOAT_EQ(viewer->CurrentRotationY(), 90.f);
    EXPECT_NEAR(ModelY(), 90.f, 1e-3);
    // Hidden: drags do nothing.
    viewer->HideViewer();
    e = At(150.f, 150.f);
    viewer->OnBeginDrag(e);
    e = At(160.f, 150.f);
    viewer->OnDrag(e);
    EXPECT_FLOAT_EQ(viewer->CurrentRotationY(), 90.f);
}

TEST_F(ViewerTest, DressingFromTheCallerAndClearedOverrides) {
    auto catalog = skin_test::MakeCatalog();
    auto* helmet = viewer->helmetRenderer.Get();
    ASSERT_TRUE(helmet && viewer->heroesBaseRenderer);
    // Read before any dressing, because ApplySkin swaps the mesh on this same filter.
    auto defaultMesh = helmet->GetComponent<engine::MeshFilter>()->SharedMesh();
    const SkinCatalog::SkinItem* emoji = catalog->GetItem(16);
    viewer->ApplySkin(emoji, catalog->sharedBodyMaterial, catalog->items[3].bodyTexture, emoji->headTexture,
                      catalog->sharedHeadMaterial, catalog.get());
    // The body wears the texture passed in, from item 3, although the skin item is 16. The item
    // itself decides the kind of head.
    EXPECT_EQ(viewer->heroesBaseRenderer->sharedMaterial->texture, catalog->items[3].bodyTexture);
    EXPECT_EQ(helmet->sharedMaterial->texture, emoji->headTexture);
    EXPECT_EQ(helmet->GetComponent<engine::MeshFilter>()->mesh, catalog->emojiHeadMesh);
    // Without a catalogue an emoji head shows the default mesh; no helmet texture clears it.
    viewer->ApplySkin(emoji, catalog->sharedBodyMaterial, nullptr, nullptr, catalog->sharedHeadMaterial,
                      nullptr);
    EXPECT_EQ(helmet->GetComponent<engine::MeshFilter>()->mesh, defaultMesh);
    // With no texture to override, the helmet holds the shared material object itself.
    EXPECT_EQ(helmet->sharedMaterial, catalog->sharedHeadMaterial);
    EXPECT_TRUE(viewer->HelmetPropertyBlock().IsEmpty());
    // A custom head without its mesh keeps the default.
    SkinCatalog::SkinItem custom = catalog->items[18];
    // Changes a copy, so the catalogue's own skin 18 keeps its mesh.
    custom.customHeadMesh = nullptr;
    viewer->ApplySkin(&custom, catalog->sharedBodyMaterial, nullptr, nullptr, nullptr, catalog.get());
    EXPECT_EQ(helmet->GetComponent<engine::MeshFilter>()->mesh, defaultMesh);
}
