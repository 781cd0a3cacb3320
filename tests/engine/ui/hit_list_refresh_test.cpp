/*
 * These tests change the UI scene and then ask by raycast or tap which object lies at a point, so
 * an answer kept from the older scene fails. The parameterised cases carry a change function, a
 * point in canvas units and the name expected there. The first table runs a frame after each
 * change, while the second asks straight after it, so its cases run a frame themselves where the
 * answer depends on one. The last two tests cover taps on buttons and a resized screen.
 */
#include <cctype>
#include <ostream>
#include <string>

#include "UiFixture.h"

using namespace engine;
using engine::testing::UiFixture;

namespace {

// Two units per pixel, the canvas centre at screen (270, 480).
Vector2 ScreenOf(Vector2 units) {
    // The canvas units (300, 300) become the pixel (420, 630), and (-300, 400) becomes (120, 680).
    return Vector2(270.f + units.x / 2.f, 480.f + units.y / 2.f);
}

// The hit list is kept between frames; every change made between two frames must show in the
// next frame's hits.
class HitListRefreshTest : public UiFixture {
public:
    using UiFixture::engine;
    using UiFixture::root;
    using UiFixture::Rt;
    // The Image is what makes the object a ray target; Rt alone gives a rectangle that no ray
    // hits. At 200 units a side the box is far too small to cover both (0, 0) and (300, 300), the
    // points the moving cases tell apart.
    GameObject* Box(const char* name, Transform* parent, Vector2 pos) {
        RectTransform* rt = Rt(name, parent, pos, {200, 200});
        rt->gameObject()->AddComponent<Image>();
        return rt->gameObject();
    }
    // Asks the UI system directly, without pointer events. A miss gives the empty string, so every
    // box that may be hit needs a name.
    std::string HitAt(Vector2 units) {
        GameObject* g = UISystem::Current()->Raycast(ScreenOf(units));
        return g ? g->name : "";
    }
};

// The change is a plain function pointer, so its lambda can capture nothing. It reaches the scene
// through the fixture argument, which is why the fixture makes engine, root and Rt public.
struct Case {
    const char* what;
    void (*change)(HitListRefreshTest&);  // between two frames
    Vector2 at;                           // canvas units from the centre
    const char* hit;                      // "" for nothing
};

// Each case starts in a fixture of its own. Where a change runs a frame inside, that frame puts
// the first state into the kept list, and the step after it is the one under test.
const Case kCases[] = {
    {"created",
     [](HitListRefreshTest& t) {
         t.Box("New", t.root, {0, 0});
     },
     {0, 0},
     "New"},
    {"activated",
     [](HitListRefreshTest& t) {
         // One frame passes with the object inactive, so a list without it exists before it is
         // switched on.
         GameObject* g = t.Box("Late", t.root, {0, 0});
         g->SetActive(false);
         t.engine.RunFrames(1);
         g->SetActive(true);
     },
     {0, 0},
     "Late"},
    {"deactivated",
     [](HitListRefreshTest& t) {
         t.Box("Gone", t.root, {0, 0});
         t.engine.RunFrames(1);
         t.root->Find("Gone")->gameObject()->SetActive(false);
     },
     {0, 0},
     ""},
    {"destroyed",
     [](HitListRefreshTest& t) {
         GameObject* g = t.Box("Dead", t.root, {0, 0});
         t.engine.RunFrames(1);
         Destroy(g);
     },
     {0, 0},
     ""},
    {"reparented under the canvas",
     [](HitListRefreshTest& t) {
         // Without a canvas above it the box is no target at first; moving it under the root must
         // bring it in.
         GameObject* holder = CreateGameObject("Holder");  // outside any canvas
         GameObject* g = t.Box("Moved", holder->transform(), {0, 0});
         t.engine.RunFrames(1);
         g->transform()->SetParent(t.root, false);
     },
     {0, 0},
     "Moved"},
    {"reparented under an inactive object",
     [](HitListRefreshTest& t) {
         GameObject* g = t.Box("Hidden", t.root, {0, 0});
         // The box stays active itself. Only its new parent is inactive, so a check of the
         // object's own flag would still find it.
         RectTransform* off = t.Rt("Off", t.root, {0, 0}, {10, 10});
         off->gameObject()->SetActive(false);
         t.engine.RunFrames(1);
         g->transform()->SetParent(off, false);
     },
     {0, 0},
     ""},
    {"moved to the front",
     [](HitListRefreshTest& t) {
         // Later siblings lie in front, so Front covers Back until Back becomes the last sibling.
         GameObject* back = t.Box("Back", t.root, {0, 0});
         t.Box("Front", t.root, {0, 0});
         t.engine.RunFrames(1);
         back->transform()->SetAsLastSibling();
     },
     {0, 0},
     "Back"},
    {"graphic added",
     [](HitListRefreshTest& t) {
         // The object is already under the canvas for a frame without a graphic, so adding the
         // component is the only change.
         RectTransform* rt = t.Rt("Plain", t.root, {0, 0}, {200, 200});
         t.engine.RunFrames(1);
         rt->gameObject()->AddComponent<Image>();
     },
     {0, 0},
     "Plain"},
    {"graphic removed",
     [](HitListRefreshTest& t) {
         GameObject* g = t.Box("Bare", t.root, {0, 0});
         t.engine.RunFrames(1);
         Destroy(g->GetComponent<Image>());
     },
     {0, 0},
     ""},
    {"graphic disabled",
     [](HitListRefreshTest& t) {
         GameObject* g = t.Box("Off", t.root, {0, 0});
         t.engine.RunFrames(1);
         g->GetComponent<Image>()->SetEnabled(false);
     },
     {0, 0},
     ""},
    {"moved",
     [](HitListRefreshTest& t) {
         GameObject* g = t.Box("Mover", t.root, {0, 0});
         t.engine.RunFrames(1);
         // The question is asked at the new place, which the old rectangle did not cover.
         static_cast<RectTransform*>(g->transform())->SetAnchoredPosition(Vector2(300, 300));
     },
     {300, 300},
     "Mover"},
    {"shown after its parent moved while it was hidden",
     [](HitListRefreshTest& t) {
         // The parent moves and a whole frame passes while the child is inactive. Showing it again
         // must give the place below the moved parent, not the corners it had when it was hidden.
         RectTransform* parent = t.Rt("Parent", t.root, {0, 0}, {200, 200});
         GameObject* g = t.Box("Kid", parent, {0, 0});
         t.engine.RunFrames(1);
         g->SetActive(false);
         t.engine.RunFrames(1);
         parent->SetAnchoredPosition(Vector2(-300, 400));
         t.engine.RunFrames(1);
         g->SetActive(true);
     },
     {-300, 400},
     "Kid"},
    {"a new canvas sorted on top",
     [](HitListRefreshTest& t) {
         t.Box("Under", t.root, {0, 0});
         t.engine.RunFrames(1);
         GameObject* top = CreateGameObject("Top");
         // The higher sortingOrder puts the new canvas in front, although its box covers the same
         // point as Under.
         top->AddComponent<Canvas>()->sortingOrder = 1;
         top->AddComponent<CanvasScaler>();
         t.Box("Popup", top->transform(), {0, 0});
     },
     {0, 0},
     "Popup"},
    {"a canvas sorted below",
     [](HitListRefreshTest& t) {
         t.Box("Under", t.root, {0, 0});
         GameObject* top = CreateGameObject("Top");
         auto* c = top->AddComponent<Canvas>();
         c->sortingOrder = 1;
         top->AddComponent<CanvasScaler>();
         t.Box("Popup", top->transform(), {0, 0});
         t.engine.RunFrames(1);
         // The order is written as a field after a frame has sorted the canvases, so the next
         // frame has to compare it again.
         c->sortingOrder = -1;
     },
     {0, 0},
     "Under"},
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// The parameter interface is added here and not in the shared fixture, so that plain TEST_F tests
// can use the fixture too.
class HitListChangeTest : public HitListRefreshTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HitListChangeTest, ShowsInTheNextFramesHits) {
    // Without this frame the change would go into the first list ever made, and nothing kept could
    // be out of date.
    engine.RunFrames(1);
    GetParam().change(*this);
    engine.RunFrames(1);
    EXPECT_EQ(HitAt(GetParam().at), GetParam().hit) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Changes, HitListChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may not hold spaces or punctuation, so "moved to the
                             // front" becomes "movedtothefront". The cast matters because isalnum
                             // is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A point asked for again (the resting mouse) is answered from the hits kept for it; what changes
// between two questions, in a frame or without one, must show in the answer.
const Case kAskedAgain[] = {
    {"top target stops taking rays",
     [](HitListRefreshTest& t) {
         // No frame runs before the question, so the flag has to be read when the ray is answered.
         t.root->Find("Front")->gameObject()->GetComponent<Image>()->raycastTarget = false;
     },
     {0, 0},
     "Back"},
    {"top graphic destroyed at once",
     [](HitListRefreshTest& t) { DestroyImmediate(t.root->Find("Front")->gameObject()); },
     {0, 0},
     "Back"},
    {"both stop taking rays",
     [](HitListRefreshTest& t) {
         t.root->Find("Front")->gameObject()->GetComponent<Image>()->raycastTarget = false;
         t.root->Find("Back")->gameObject()->GetComponent<Image>()->raycastTarget = false;
     },
     {0, 0},
     ""},
    {"another point", [](HitListRefreshTest&) {}, {300, 300}, ""},
    {"top moved away, a frame later",
     [](HitListRefreshTest& t) {
         // Unlike the cases above, a move needs a frame to reach the laid-out corners, so this one
         // runs it before the question.
         static_cast<RectTransform*>(t.root->Find("Front"))->SetAnchoredPosition(Vector2(300, 300));
         t.engine.RunFrames(1);
     },
     {0, 0},
     "Back"},
    {"top stops blocking, a frame later",
     [](HitListRefreshTest& t) {
         // The group is put on Front alone, so Back keeps blocking and takes the hit.
         t.root->Find("Front")->gameObject()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
         t.engine.RunFrames(1);
     },
     {0, 0},
     "Back"},
};

class AskedAgainTest : public HitListRefreshTest, public ::testing::WithParamInterface<Case> {};

TEST_P(AskedAgainTest, AnswersAsTheEntriesAreNow) {
    // Back is made first and so lies behind Front at the same place, ready to be found once Front
    // drops out.
    Box("Back", root, {0, 0});
    Box("Front", root, {0, 0});
    Input::PointerMove(0, ScreenOf({0, 0}));  // the resting mouse asks there every frame too
    engine.RunFrames(2);
    // Asking repeatedly makes sure that the answer for this point is already kept when the change
    // comes.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(HitAt({0, 0}), "Front");
    GetParam().change(*this);
    EXPECT_EQ(HitAt(GetParam().at), GetParam().hit) << GetParam().what;
    // The first question may have renewed what is kept for the point; the second shows that the
    // renewed answer is right as well.
    EXPECT_EQ(HitAt(GetParam().at), GetParam().hit) << GetParam().what << ", asked again";
}

INSTANTIATE_TEST_SUITE_P(Changes, AskedAgainTest, ::testing::ValuesIn(kAskedAgain),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Through the pointer events: a button made between two frames takes the tap, and one destroyed
// between two frames takes none.
TEST_F(HitListRefreshTest, TapsGoToButtonsAsTheyAreNow) {
    engine.RunFrames(1);
    int clicks = 0;
    // The button is made after the only frame so far, so the tap itself has to find it.
    Button* b = MakeButton("Made", root, {0, 0}, {200, 200}, &clicks);
    Tap(ScreenOf({0, 0}));
    EXPECT_EQ(clicks, 1);
    Destroy(b->gameObject());
    engine.RunFrames(1);
    Tap(ScreenOf({0, 0}));
    // The count stays at 1: the second tap, at the same pixel, must not reach the destroyed
    // button.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

// The screen size changes the overlay canvas's layout without any hierarchy change.
TEST_F(HitListRefreshTest, AResizedScreenMovesTheHits) {
    Box("Corner", root, {0, 0});
    engine.RunFrames(1);
    ASSERT_EQ(UISystem::Current()->Raycast(Vector2(270, 480)), root->Find("Corner")->gameObject());
    // The 200-unit box now spans 200 pixels around (540, 960), from 440 to 640 across, so the old
    // centre at x = 270 lies outside it.
    Screen::SetSize(1080, 1920);  // one unit per pixel now, centre at (540, 960)
    engine.RunFrames(1);
    EXPECT_EQ(UISystem::Current()->Raycast(Vector2(270, 480)), nullptr);
    EXPECT_EQ(UISystem::Current()->Raycast(Vector2(540, 960)), root->Find("Corner")->gameObject());
}

}  // namespace
