/*
 * Puts a button under nested canvas groups, makes one scripted change between frames and checks
 * that its interactable state and tint have followed by the next frame. The fixture's constructor
 * builds the tree; a table row then supplies an optional preparation, the change, and the state
 * expected on both sides of it. The parameterized test runs the preparation and two frames,
 * checks, applies the change, runs one frame, checks, and checks again two frames later. Rows
 * reach the scene through the fixture's public members, which is why those are not protected.
 */
#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "UiFixture.h"

using namespace engine;
using engine::testing::UiFixture;

namespace {

// A button under two canvas groups. Selectables keep the chain of groups above them between
// frames; after every change made between two frames, the button's state and tint must be what
// the groups and its own settings give now.
class SelectableStateTest : public UiFixture {
public:
    using UiFixture::canvasGo;
    using UiFixture::engine;
    using UiFixture::root;
    using UiFixture::Rt;

    SelectableStateTest() {
        outer = Rt("Outer", root, {0, 0}, {800, 800});
        outerGroup = outer->gameObject()->AddComponent<CanvasGroup>();
        // Inner starts without a group; the rows that need one there add it themselves.
        inner = Rt("Inner", outer, {0, 0}, {600, 600});
        other = Rt("Other", root, {0, 0}, {600, 600});
        otherGroup = other->gameObject()->AddComponent<CanvasGroup>();
        // Blocking from the start, so moving the button under Other is enough by itself to turn it
        // off.
        otherGroup->SetInteractable(false);
        // Another selectable, updated first: after hierarchy changes it drops the kept chains.
        MakeButton("First", root, {300, 300}, {100, 100}, nullptr);
        button = MakeButton("Button", inner, {0, 0}, {200, 200}, nullptr);
    }

    // Checks the button's answer twice: against the row's expectation, and against its own flag
    // combined with what CanvasGroup reports for the object. The second check ties the button to
    // the groups even if a row's expectation were wrong.
    void ExpectState(const char* what, bool interactable) {
        EXPECT_EQ(button->IsInteractable(), interactable) << what;
        EXPECT_EQ(button->IsInteractable(),
                  button->interactable && CanvasGroup::EffectiveInteractable(button->gameObject()))
            << what;
        // The wanted tint comes from the expectation, not from the button's answer, so a right
        // state with a stale tint still fails. The comparison is exact: the colour must be fully
        // reached by the frame checked.
        const Color want = interactable ? button->colors.normalColor : button->colors.disabledColor;
        EXPECT_EQ(button->GetComponent<Image>()->Tint(), want) << what;
    }

    RectTransform *outer = nullptr, *inner = nullptr, *other = nullptr;
    CanvasGroup *outerGroup = nullptr, *otherGroup = nullptr;
    Button* button = nullptr;
};

struct Case {
    const char* what;
    std::function<void(SelectableStateTest&)> change;   // between two frames
    std::function<void(SelectableStateTest&)> prepare;  // before the first frames
    bool before, after;                                 // interactable
};

// The lambdas take the fixture as an argument because the table exists before a fixture does. A
// null prepare becomes an empty std::function, which the test must check before calling.
const Case kCases[] = {
    {"own flag written directly", [](SelectableStateTest& t) { t.button->interactable = false; }, nullptr,
     true, false},
    {"group above stops interaction", [](SelectableStateTest& t) { t.outerGroup->SetInteractable(false); },
     nullptr, true, false},
    {"group above allows it again", [](SelectableStateTest& t) { t.outerGroup->SetInteractable(true); },
     [](SelectableStateTest& t) { t.outerGroup->SetInteractable(false); }, false, true},
    {"group disabled", [](SelectableStateTest& t) { t.outerGroup->SetEnabled(false); },
     [](SelectableStateTest& t) { t.outerGroup->SetInteractable(false); }, false, true},
    {"group enabled again", [](SelectableStateTest& t) { t.outerGroup->SetEnabled(true); },
     [](SelectableStateTest& t) {
         // The group blocks but is disabled, so it does not count and the button starts
         // interactable; enabling it is what turns the button off.
         t.outerGroup->SetInteractable(false);
         t.outerGroup->SetEnabled(false);
     },
     true, false},
    {"group added above",
     [](SelectableStateTest& t) {
         t.inner->gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false);
     },
     nullptr, true, false},
    {"group removed",
     [](SelectableStateTest& t) { DestroyImmediate(t.inner->gameObject()->GetComponent<CanvasGroup>()); },
     [](SelectableStateTest& t) {
         t.inner->gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false);
     },
     false, true},
    {"moved under a blocking group",
     [](SelectableStateTest& t) { t.button->transform()->SetParent(t.other); }, nullptr, true, false},
    {"moved out from under it", [](SelectableStateTest& t) { t.button->transform()->SetParent(t.inner); },
     [](SelectableStateTest& t) { t.button->transform()->SetParent(t.other); }, false, true},
    {"inner group ignores its parents",
     [](SelectableStateTest& t) {
         // Relies on this row's prepare having added the group to Inner.
         t.inner->gameObject()->GetComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
     },
     [](SelectableStateTest& t) {
         // Outer blocks while Inner's new group allows. The button is off until Inner ignores its
         // parents, which takes Outer out of the result.
         t.outerGroup->SetInteractable(false);
         t.inner->gameObject()->AddComponent<CanvasGroup>();
     },
     false, true},
    {"inner group heeds its parents again",
     [](SelectableStateTest& t) {
         t.inner->gameObject()->GetComponent<CanvasGroup>()->SetIgnoreParentGroups(false);
     },
     [](SelectableStateTest& t) {
         t.outerGroup->SetInteractable(false);
         t.inner->gameObject()->AddComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
     },
     true, false},
    {"group changed in the frame an unrelated object was made",
     [](SelectableStateTest& t) {
         CreateGameObject("Unrelated");
         t.outerGroup->SetInteractable(false);
     },
     nullptr, true, false},
    {"group changed a frame after an unrelated object was made",
     [](SelectableStateTest& t) {
         CreateGameObject("Unrelated");
         // Unlike the row above, a frame passes here, so the group change arrives in a frame with
         // no new object beside it.
         t.engine.RunFrames(1);
         t.outerGroup->SetInteractable(false);
     },
     nullptr, true, false},
    {"group added above it after its canvas went and it was moved",
     [](SelectableStateTest& t) {
         // This row's prepare has already disabled the canvas. Destroying it, moving Outer and
         // adding the group are kept in separate frames, so the last change comes on its own.
         DestroyImmediate(t.canvasGo->GetComponent<Canvas>());  // the UI watches none of it now
         t.engine.RunFrames(1);
         t.outer->SetLocalPosition(Vector3(5, 5, 0));
         t.engine.RunFrames(1);
         t.outer->gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false);
     },
     [](SelectableStateTest& t) { t.canvasGo->GetComponent<Canvas>()->SetEnabled(false); }, true, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. It makes failures show the row's text instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// The fixture already brings in GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would add a second Test.
class SelectableChangeTest : public SelectableStateTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SelectableChangeTest, ShowsInTheNextFrame) {
    const Case& c = GetParam();
    if (c.prepare) c.prepare(*this);
    engine.RunFrames(2);
    // Proves that the row starts from the state it claims. Without this, a row whose change had no
    // effect could pass.
    ExpectState("before", c.before);
    c.change(*this);
    engine.RunFrames(1);
    ExpectState(c.what, c.after);
    // The result must also hold once the change is no longer fresh.
    engine.RunFrames(2);
    ExpectState(c.what, c.after);
}

INSTANTIATE_TEST_SUITE_P(Changes, SelectableChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may not contain spaces or punctuation, so "group
                             // disabled" becomes "groupdisabled". Two rows whose texts differ only
                             // in the dropped characters would clash, as names must be unique
                             // within the suite.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
