/*
 * Checks the UI layout arithmetic with expected numbers worked out by hand. The fixture's canvas
 * is 1080x1920 units on a 540x960 screen, so one unit is half a pixel. The layout tests set fields
 * on a rect, call Rebuild or SyncLocalPosition so that positions follow, and then read the result
 * back in canvas units or screen pixels. Other tests measure generated meshes and wrapped text
 * lines, and the last looks up types and fields by name without any canvas.
 */
#include "UiFixture.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

using namespace engine;
using engine::testing::UiFixture;

namespace {

using LayoutTest = UiFixture;

// At 1080x1080 the width ratio is 1080/1080 = 1 and the height ratio 1080/1920 = 0.5625. A match
// of 0.5 must give their geometric mean, sqrt(1 * 0.5625) = 0.75, where a plain average would give
// 0.78125. At 540x960 both ratios are 0.5, so the match makes no difference.
TEST_F(LayoutTest, CanvasScalesFromTheReferenceResolution) {
    auto* scaler = canvasGo->GetComponent<CanvasScaler>();
    struct Case {
        int w, h;
        float match, expected;
    } cases[] = {{540, 960, 0.f, 0.5f},
                 {540, 960, 1.f, 0.5f},
                 {1080, 1080, 0.f, 1.f},
                 {1080, 1080, 1.f, 0.5625f},
                 {1080, 1080, 0.5f, 0.75f}};
    for (auto& c : cases) {
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler->ComputeScaleFactor(c.w, c.h), c.expected, 1e-5f)
            << c.w << "x" << c.h << " " << c.match;
    }
    UISystem::Current()->Rebuild();
    // The rect stays in canvas units while the world corners are in pixels; corner 0 is the bottom
    // left and corner 2 the top right.
    EXPECT_EQ(root->GetRect().Size(), Vector2(1080.f, 1920.f));
    Vector3 corners[4];
    root->GetWorldCorners(corners);
    EXPECT_EQ(Vector2(corners[0]), Vector2(0.f, 0.f));
    EXPECT_EQ(Vector2(corners[2]), Vector2(540.f, 960.f));
}

// Offsets and sizes are halved on the way to the screen, with y pointing up. In the third case the
// width is the anchor span plus the size, 1080 - 80 = 1000 units, or 500 pixels from x = 20 to
// 520.
TEST_F(LayoutTest, AnchorsPivotAndOffsetsPlaceTheRect) {
    UISystem::Current()->Rebuild();
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, pos, size;
        Vector2 bottomLeftScreen, topRightScreen;
    } cases[] = {
        // Centred 200x100.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455}, {320, 505}},
        // Top-left corner, pivot top-left, 20 units in.
        {{0, 1}, {0, 1}, {0, 1}, {20, -20}, {100, 100}, {10, 900}, {60, 950}},
        // Stretched over the width with 40 units of margin, 300 tall at the bottom.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-80, 300}, {20, 0}, {520, 150}},
        // Full stretch.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {540, 960}},
    };
    int i = 0;
    for (auto& c : cases) {
        RectTransform* rt = Rt("r", root, c.pos, c.size);
        // Anchors and pivot change after the position and size were given, so these setters must
        // leave both values as they are for the expected corners to come out.
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SyncLocalPosition();
        const Rect s = RectTransformUtility::ScreenRect(rt);
        EXPECT_EQ(s.Min(), c.bottomLeftScreen) << "case " << i;
        EXPECT_EQ(s.Max(), c.topRightScreen) << "case " << i;
        ++i;
    }
}

// With full-stretch anchors the offsets are insets from the parent's edges: the width loses 10 +
// 30 and the height 20 + 40. A width of 500 then needs a size of 500 - 1080 = -580 on that axis.
TEST_F(LayoutTest, OffsetsSizesAndDirectMovesStayConsistent) {
    UISystem::Current()->Rebuild();
    RectTransform* rt = Rt("r", root, {0, 0}, {0, 0});
    rt->SetAnchorMin(Vector2(0, 0));
    rt->SetAnchorMax(Vector2(1, 1));
    rt->SetOffsetMin(Vector2(10, 20));
    rt->SetOffsetMax(Vector2(-30, -40));
    EXPECT_EQ(rt->OffsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt->OffsetMax(), Vector2(-30, -40));
    EXPECT_EQ(rt->GetRect().Size(), Vector2(1080 - 40, 1920 - 60));
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500.f);
    EXPECT_EQ(rt->GetRect().width, 500.f);

    // Moving the transform directly moves the anchored position with it.
    RectTransform* child = Rt("c", root, {100, 50}, {10, 10});
    // Turns the anchored position into a local one first, so the move below starts from a settled
    // value. The next sync has to work the other way round and carry (7, -3) back into the
    // anchored position.
    child->SyncLocalPosition();
    child->SetLocalPosition(child->LocalPosition() + Vector3(7, -3, 0));
    child->SyncLocalPosition();
    EXPECT_EQ(child->AnchoredPosition(), Vector2(107, 47));
    // And writing the anchored position wins over the old local position.
    child->SetAnchoredPosition(Vector2(0, 0));
    child->SyncLocalPosition();
    EXPECT_EQ(Vector2(child->LocalPosition()), Vector2(0, 0));
}

// The rect's centre lies 50 pixels right of the screen centre, at (320, 480), and it covers x 270
// to 370 and y 430 to 530. The point (320, 500) is 20 pixels above the centre, hence 40 units. The
// containment points sit one pixel inside or outside those edges.
TEST_F(LayoutTest, ScreenAndLocalPointConversions) {
    UISystem::Current()->Rebuild();
    RectTransform* rt = Rt("r", root, {100, 0}, {200, 200});
    rt->SyncLocalPosition();
    Vector2 local;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, Vector2(320, 500), nullptr, local));
    EXPECT_EQ(local, Vector2(0, 40));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(320, 480)));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(369, 529)));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(371, 480)));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, Vector2(320, 531)));
}

TEST_F(LayoutTest, SafeAreaBecomesAnchors) {
    Screen::SetSafeArea(Rect(0, 40, 540, 880));
    // The stray position and size of 5 must be cleared by Apply; a leftover size would make the
    // width 542.5 pixels instead of 540.
    RectTransform* rt = Rt("safe", root, {5, 5}, {5, 5});
    SafeArea::Apply(rt);
    // The safe area is shared static state, so it is reset before any check can fail. The later
    // checks then also prove that the result lives in the anchors.
    Screen::ResetSafeArea();
    EXPECT_EQ(rt->AnchorMin(), Vector2(0.f, 40.f / 960.f));
    EXPECT_EQ(rt->AnchorMax(), Vector2(1.f, 920.f / 960.f));
    UISystem::Current()->Rebuild();
    const Rect s = RectTransformUtility::ScreenRect(rt);
    EXPECT_NEAR(s.YMin(), 40.f, 1e-3f);
    EXPECT_NEAR(s.YMax(), 920.f, 1e-3f);
    EXPECT_NEAR(s.width, 540.f, 1e-3f);
}

// Sums half the cross product of each triangle's edges. The absolute value makes winding
// irrelevant, and overlapping triangles count twice, so an overlap shows up as too much area.
float MeshArea(const UIMesh& m) {
    float a = 0.f;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector2 p = m.vertices[m.indices[i]].position, q = m.vertices[m.indices[i + 1]].position,
                      r = m.vertices[m.indices[i + 2]].position;
        a += std::fabs(Vector2::Cross(q - p, r - p)) * 0.5f;
    }
    return a;
}

TEST_F(LayoutTest, FilledImagesCoverTheirShare) {
    RectTransform* rt = Rt("fill", root, {0, 0}, {100, 100});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->type = ImageType::Filled;
    // Radial fills cover exactly their amount only at multiples of 45 degrees, which is what these
    // cases use. A 360-degree fill of 0.1 would sweep 36 degrees and cover about 908 of the
    // square's 10000 units, not 1000.
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount, share;
    } cases[] = {
        {FillMethod::Horizontal, 0, true, 0.3f, 0.3f},    {FillMethod::Horizontal, 1, true, 0.7f, 0.7f},
        {FillMethod::Vertical, 0, true, 0.5f, 0.5f},      {FillMethod::Radial360, 0, true, 0.25f, 0.25f},
        {FillMethod::Radial360, 2, false, 0.5f, 0.5f},    {FillMethod::Radial360, 1, true, 0.125f, 0.125f},
        {FillMethod::Radial360, 3, true, 0.875f, 0.875f}, {FillMethod::Radial180, 0, true, 0.5f, 0.5f},
        {FillMethod::Radial90, 0, true, 0.5f, 0.5f},      {FillMethod::Radial90, 2, false, 1.f, 1.f},
        {FillMethod::Radial360, 0, true, 0.f, 0.f},
    };
    UIMesh m;
    for (auto& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        m.Clear();
        img->BuildMesh(m, Color::White());
        EXPECT_NEAR(MeshArea(m), c.share * 10000.f, 1.f)
            << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
    // Horizontal from the right keeps the right edge.
    img->fillMethod = FillMethod::Horizontal;
    // The square runs from x = -50 to 50, so the rightmost quarter starts at 25.
    img->fillOrigin = 1;
    img->fillAmount = 0.25f;
    m.Clear();
    img->BuildMesh(m, Color::White());
    float minX = 1e9f;
    for (auto& v : m.vertices) minX = std::min(minX, v.position.x);
    EXPECT_NEAR(minX, 25.f, 1e-4f);
}

TEST_F(LayoutTest, TextWrapsLatinAtSpacesAndChineseAnywhere) {
    RectTransform* rt = Rt("label", root, {0, 0}, {400, 200});
    auto* text = rt->gameObject()->AddComponent<Text>();
    if (!Text::GetFont(Text::DefaultFontPath(), 20)) GTEST_SKIP() << "no font at " << Text::DefaultFontPath();
    text->text = "alpha beta gamma delta epsilon zeta eta theta";
    // A width limit of 0 means no wrapping, which gives the natural width to derive the narrow
    // limit from.
    const auto wide = text->Layout(20, 0.f);
    ASSERT_EQ(wide.size(), 1u);
    // Two lines of this limit hold at most 2 / 2.5 of the text, so at least three are needed.
    const auto lines = text->Layout(20, static_cast<float>(wide[0].width) / 2.5f);
    ASSERT_GE(lines.size(), 3u);
    for (auto& l : lines) {
        // The space at a break belongs to neither line.
        EXPECT_NE(l.text.front(), ' ');
        EXPECT_NE(l.text.back(), ' ');
        EXPECT_LE(l.width, wide[0].width / 2.5f);
    }
    text->text = "开始游戏，选择关卡\n第二行";
    const auto cjk = text->Layout(20, 50.f);
    EXPECT_GE(cjk.size(), 4u);
    std::string joined;
    // Joining the lines shows that wrapping loses and repeats no character, and that the newline
    // itself is not part of any line.
    for (auto& l : cjk) joined += l.text;
    EXPECT_EQ(joined, "开始游戏，选择关卡第二行");
}

TEST(UiRegistryTest, ComponentsAreRegisteredWithTheirFields) {
    struct Case {
        const char* type;
        const char* field;
    } cases[] = {{"RectTransform", "anchoredPosition"},
                 {"Canvas", "sortingOrder"},
                 {"CanvasScaler", "referenceResolution"},
                 {"CanvasGroup", "blocksRaycasts"},
                 {"Image", "fillAmount"},
                 {"Image", "color"},
                 {"RawImage", "uvRect"},
                 {"Text", "alignment"},
                 {"Button", "interactable"},
                 {"Toggle", "isOn"},
                 {"Slider", "wholeNumbers"},
                 {"ScrollRect", "movementType"},
                 {"Mask", "showMaskGraphic"},
                 {"ToggleGroup", "allowSwitchOff"}};
    for (auto& c : cases) {
        const ComponentType* t = TypeRegistry::Find(c.type);
        // Stops the test here, because the next line reads through the pointer.
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_NE(t->FindField(c.field), nullptr) << c.type << "." << c.field;
    }
    EXPECT_TRUE(TypeRegistry::Find("RectTransform")->isTransform);
    EXPECT_EQ(TypeOf<FillMethod>()->EnumValue("Radial180"), static_cast<int64_t>(FillMethod::Radial180));
    EXPECT_EQ(TypeOf<TextAnchor>()->EnumValue("MiddleCenter"),
              static_cast<int64_t>(TextAnchor::MiddleCenter));
}

}  // namespace
