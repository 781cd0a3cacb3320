/*
 * Plays pointer gestures on a canvas and checks which object receives them and how scroll views,
 * buttons, toggles and sliders react. Sizes are given in canvas units but pointer positions in
 * screen pixels with y pointing up, so the two differ by a factor of two around the screen centre
 * (270, 480). A press picks the topmost raycast target that is not clipped or let through by a
 * canvas group. The object pressed then keeps the gesture until release, and a drag past the
 * threshold replaces the click.
 */
#include <functional>

#include "UiFixture.h"

using namespace engine;
using engine::testing::UiFixture;

namespace {

// A vertical scroll view in the middle of the screen (800x1000 units) with a 3000-unit content
// holding a button at its top; the screen centre of the button is (270, 655).
class ScrollViewTest : public UiFixture {
protected:
    // Builds the view first, then the content, then the button, since each is the parent of the
    // next. The view is 500 px high around y 480, so its top edge is at 730.
    ScrollViewTest() {
        RectTransform* view = Rt("Scroll", root, {0, 0}, {800, 1000});
        view->gameObject()->AddComponent<Image>();
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        // With the anchors spread over the parent's width, a size of 0 means exactly as wide as
        // the view. The pivot at the top makes y = 0 the position where the content's top meets
        // the view's top, and a positive y means scrolled down.
        content = Rt("Content", view, {0, 0}, {0, 3000});
        content->SetAnchorMin(Vector2(0, 1));
        content->SetAnchorMax(Vector2(1, 1));
        content->SetPivot(Vector2(0.5f, 1));
        scroll->content = content;
        scroll->onValueChanged.Add([this](Vector2) { ++changes; });
        button = MakeButton("Button", content, {0, -50}, {400, 200}, &clicks);
        // Anchors and pivot move to the top centre, so the offset of -50 units is measured from
        // the content's top. The button then covers y 605 to 705 on screen, which puts its centre
        // at 655.
        button->transform()->gameObject()->GetComponent<RectTransform>()->SetAnchorMin(Vector2(0.5f, 1));
        auto* brt = static_cast<RectTransform*>(button->transform());
        brt->SetAnchorMax(Vector2(0.5f, 1));
        brt->SetPivot(Vector2(0.5f, 1));
        // One frame lets the layout settle before a test presses anything.
        engine.RunFrames(1);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    int changes = 0;
    const Vector2 onButton{270, 655};
};

TEST_F(ScrollViewTest, AClickOnAButtonOverAScrollViewGoesToTheButton) {
    Down(onButton);
    Move(onButton + Vector2(3, 2));  // under the drag threshold
    Up(onButton + Vector2(3, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(changes, 0);
    // Released off the button: no click.
    Down(onButton);
    // Move and release are queued together and handled within the one frame that follows, so the
    // pointer jumps from the button to y 100 and is let go there.
    Input::PointerMove(0, Vector2(270, 100));
    Input::PointerUp(0, Vector2(270, 100));
    scroll->movementType = MovementType::Unrestricted;
    engine.RunFrames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, ADragMovesTheScrollViewAndClicksNothing) {
    Down(onButton);
    int moves = 0;
    for (int i = 1; i <= 10; ++i, ++moves) Move(onButton + Vector2(0, 10.f * i));
    EXPECT_TRUE(scroll->IsDragging());
    // Once the scroll view takes over the drag, the button gives up its pressed look at once,
    // although the finger is still down.
    EXPECT_EQ(button->CurrentState(), Selectable::State::Normal);  // released when the drag began
    // 90 px after the 10 px threshold, two units per pixel.
    EXPECT_NEAR(content->AnchoredPosition().y, 180.f, 0.5f);
    Up(onButton + Vector2(0, 100));
    EXPECT_EQ(clicks, 0);
    // The first move only uses up the 10 px threshold. The other nine each shift the content and
    // so report a change.
    EXPECT_GE(changes, moves - 1);
    // 1 is the top and 0 the bottom. With 2000 units to scroll, 180 units down is 1 - 180 / 2000 =
    // 0.91.
    EXPECT_LT(scroll->VerticalNormalizedPosition(), 1.f);
    // Inertia carries it on, then it comes to rest.
    const float atRelease = content->AnchoredPosition().y;
    engine.RunFrames(5);
    EXPECT_GT(content->AnchoredPosition().y, atRelease);
    engine.RunSeconds(5.0);
    EXPECT_EQ(scroll->velocity, Vector2::Zero());
}

TEST_F(ScrollViewTest, ElasticContentSpringsBackInsideTheView) {
    Down(Vector2(270, 300));
    for (int i = 1; i <= 10; ++i) Move(Vector2(270, 300 - 20.f * i));  // pulls the top edge down
    const float pulled = content->AnchoredPosition().y;
    // Below 0 the content has been pulled away from the view's top edge, which elastic movement
    // allows during a drag.
    EXPECT_LT(pulled, 0.f);
    // The pointer travels 200 px, of which 10 go to the threshold. The other 190 px would be 380
    // units if the content followed fully.
    EXPECT_GT(pulled, -380.f);  // rubber band: less than the pointer's travel
    Up(Vector2(270, 100));
    const int before = changes;
    engine.RunSeconds(2.0);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.f, 0.5f);
    // The return takes several frames, and each step of it is reported to listeners, not only the
    // final position.
    EXPECT_GT(changes, before + 3);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.f, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0.f);
    // The scroll range is the content height less the view height, 3000 - 1000 = 2000 units.
    EXPECT_NEAR(content->AnchoredPosition().y, 2000.f, 0.5f);
}

TEST_F(ScrollViewTest, ClippedChildrenAreNotHit) {
    // A button far down the content lies outside the viewport.
    int hidden = 0;
    auto* b = MakeButton("Hidden", content, {0, -1500}, {400, 200}, &hidden);
    auto* brt = static_cast<RectTransform*>(b->transform());
    // The same top-centre anchoring as the fixture's button, so -1500 units counts from the top of
    // the content.
    brt->SetAnchorMin(Vector2(0.5f, 1));
    brt->SetAnchorMax(Vector2(0.5f, 1));
    brt->SetPivot(Vector2(0.5f, 1));
    engine.RunFrames(1);
    // Its screen rect: content top 730 - 750 px = -20 .. -120: below the viewport (and the screen).
    scroll->SetVerticalNormalizedPosition(0.5f);  // content up by 1000 units = 500 px
    engine.RunFrames(1);
    // The button's top edge is now at 730 - 750 + 500 = 480. It is 100 px high, so its centre lies
    // 50 px lower, at 430, inside the viewport.
    Tap(Vector2(270, 730 - 750 + 500 - 50));
    EXPECT_EQ(hidden, 1);
    scroll->SetVerticalNormalizedPosition(1.f);
    engine.RunFrames(1);
    Tap(Vector2(270, 100));  // over the screen but outside the viewport
    EXPECT_EQ(hidden, 1);
}

using EventTest = UiFixture;

TEST_F(EventTest, AChildButtonConsumesItsOwnClick) {
    int outer = 0, inner = 0;
    Button* parent = MakeButton("Outer", root, {0, 0}, {600, 600}, &outer);
    // Inner is a child of Outer, so the pointer is over both at the centre. The click must stop at
    // the inner one and not travel up to its parent.
    MakeButton("Inner", parent->transform(), {0, 0}, {200, 200}, &inner);
    engine.RunFrames(1);
    Tap(Vector2(270, 480));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0);
    // x = 390 lies within the outer button, which spans 120 to 420, but beyond the inner one,
    // which ends at 320.
    Tap(Vector2(270 + 120, 480));  // on the outer button only
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

TEST_F(EventTest, ACanvasGroupThatDoesNotBlockRaycastsLetsThePointerThrough) {
    int clicks = 0;
    MakeButton("Under", root, {0, 0}, {400, 400}, &clicks);
    // At 1080 by 1920 units the cover fills the screen, and as a later sibling it lies above the
    // button.
    RectTransform* cover = Rt("Cover", root, {0, 0}, {1080, 1920});
    cover->gameObject()->AddComponent<Image>();
    auto* group = cover->gameObject()->AddComponent<CanvasGroup>();
    engine.RunFrames(1);
    Tap(Vector2(270, 480));
    EXPECT_EQ(clicks, 0);  // the cover takes the pointer
    group->SetBlocksRaycasts(false);
    Tap(Vector2(270, 480));
    EXPECT_EQ(clicks, 1);
    // Inherited: a group above the cover's parent switches it off too.
    group->SetBlocksRaycasts(true);
    auto* rootGroup = canvasGo->AddComponent<CanvasGroup>();
    // Blocking needs the consent of each group on the way up. The root group says no, so the cover
    // and the button below it are both passed over.
    rootGroup->SetBlocksRaycasts(false);
    Tap(Vector2(270, 480));
    EXPECT_EQ(clicks, 1);  // nothing blocks, nothing is hit
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    // A non-interactable group disables the button but still blocks.
    rootGroup->SetBlocksRaycasts(true);
    group->SetBlocksRaycasts(false);
    // The cover lets the pointer through again, so the press reaches the button. The button
    // ignores it because interactability is inherited from the root group.
    rootGroup->SetInteractable(false);
    Tap(Vector2(270, 480));
    EXPECT_EQ(clicks, 1);
}

// A control that becomes interactable during a press (a panel's button revealed under a held
// finger) does not take that press; the next one clicks.
TEST_F(EventTest, AControlRevealedDuringAPressDoesNotTakeIt) {
    int clicks = 0;
    Button* b = MakeButton("Revealed", root, {0, 0}, {400, 400}, &clicks);
    auto* group = b->gameObject()->AddComponent<CanvasGroup>();
    // 600 units above the centre is 300 px, so the toggle is centred at (270, 780), well clear of
    // the button.
    auto* toggleGo = Rt("Toggle", root, {0, 600}, {200, 200})->gameObject();
    toggleGo->AddComponent<Image>();
    auto* toggle = toggleGo->AddComponent<Toggle>();
    toggle->isOn = false;
    engine.RunFrames(1);
    // Pairs a way of switching interactability with a name for the failure message, so both ways
    // go through the same steps.
    struct Case {
        const char* what;
        std::function<void(bool)> set;  // interactable or not
    };
    const Case cases[] = {
        {"the button's own switch", [&](bool on) { b->SetInteractable(on); }},
        {"a canvas group above it", [&](bool on) { group->SetInteractable(on); }},
    };
    for (const Case& c : cases) {
        // The control has to be off when the press is made and on before the release. Each round
        // ends with it switched on, and the counter is cleared for the next one.
        c.set(false);
        Down(Vector2(270, 480));
        c.set(true);
        engine.RunFrames(2);
        Up(Vector2(270, 480));
        EXPECT_EQ(clicks, 0) << c.what;
        Tap(Vector2(270, 480));
        EXPECT_EQ(clicks, 1) << c.what;
        clicks = 0;
    }
    toggle->SetInteractable(false);
    Down(Vector2(270, 780));
    toggle->SetInteractable(true);
    // The press began while the toggle was off, so this release must leave it unchanged. A toggle
    // follows the same rule as a button.
    Up(Vector2(270, 780));
    EXPECT_FALSE(toggle->isOn);
    Tap(Vector2(270, 780));
    EXPECT_TRUE(toggle->isOn);
}

TEST_F(EventTest, IsPointerOverUIIsTrueOverARaycastTargetOnly) {
    RectTransform* target = Rt("Target", root, {-200, 0}, {200, 200});
    target->gameObject()->AddComponent<Image>();
    RectTransform* decoration = Rt("Decoration", root, {200, 0}, {200, 200});
    decoration->gameObject()->AddComponent<Image>()->raycastTarget = false;
    engine.RunFrames(1);
    struct Case {
        Vector2 pos;
        bool over;
    } cases[] = {{{170, 480}, true}, {{370, 480}, false}, {{270, 900}, false}};
    for (auto& c : cases) {
        Down(c.pos, 3);
        EXPECT_EQ(EventSystem::IsPointerOverUI(3), c.over) << c.pos;
        // Without an id the question covers any pointer, so it must agree with pointer 3, the only
        // one in use here.
        EXPECT_EQ(EventSystem::IsPointerOverUI(), c.over) << c.pos;
        Up(c.pos, 3);
    }
    // A lifted touch is over nothing. Pointer 0 differs, as the hover below shows: it counts
    // without being pressed.
    EXPECT_FALSE(EventSystem::IsPointerOverUI(3));
    // The mouse counts while it hovers.
    Input::PointerMove(0, Vector2(170, 480));
    engine.RunFrames(1);
    EXPECT_TRUE(EventSystem::IsPointerOverUI(0));
}

TEST_F(EventTest, TopMostByCanvasSortOrderThenSiblingOrder) {
    int first = 0, second = 0, overlay = 0;
    MakeButton("First", root, {0, 0}, {400, 400}, &first);
    MakeButton("Second", root, {0, 0}, {400, 400}, &second);  // later sibling: drawn on top
    engine.RunFrames(1);
    Tap(Vector2(270, 480));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    // Becoming the first sibling puts Second beneath First. No extra frame is run before the tap,
    // so the new order has to apply by then.
    static_cast<Transform*>(root->Find("Second"))->SetAsFirstSibling();
    Tap(Vector2(270, 480));
    EXPECT_EQ(first, 1);

    // A canvas created earlier but sorted higher is on top.
    GameObject* top = CreateGameObject("Top");
    top->AddComponent<Canvas>()->sortingOrder = 10;
    top->AddComponent<CanvasScaler>();
    MakeButton("Popup", top->transform(), {0, 0}, {200, 200}, &overlay);
    canvas->sortingOrder = 5;
    // Being first in the hierarchy would put this canvas underneath, so its higher sorting order,
    // 10 against 5, must decide.
    top->transform()->SetAsFirstSibling();
    engine.RunFrames(1);
    Tap(Vector2(270, 480));
    EXPECT_EQ(overlay, 1);
    EXPECT_EQ(first, 1);
}

TEST_F(EventTest, GestureEventsGoToThePressedObject) {
    // Writes down the order in which the handlers are called. Because it implements both click and
    // drag handlers, it also shows which of the two a gesture ends in.
    struct Recorder : Component,
                      IPointerDownHandler,
                      IPointerUpHandler,
                      IPointerClickHandler,
                      IBeginDragHandler,
                      IDragHandler,
                      IEndDragHandler {
        std::vector<std::string> log;
        void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
        void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
        void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
        void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
        void OnDrag(PointerEventData&) override { log.push_back("drag"); }
        void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
    };
    RectTransform* rt = Rt("Pad", root, {0, 0}, {200, 200});
    rt->gameObject()->AddComponent<Image>();
    auto* rec = rt->gameObject()->AddComponent<Recorder>();
    engine.RunFrames(1);
    // The drag leaves the pad; the events still go to it.
    Down(Vector2(270, 480));
    Move(Vector2(270, 500));
    Move(Vector2(270, 800));
    Up(Vector2(270, 800));
    // The first move of 20 px passes the threshold, so it gives both "begin" and "drag". The
    // release reports "up" before "end", and no click follows a drag.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
    // A canceled touch gets up and end, no click.
    rec->log.clear();
    Down(Vector2(270, 480));
    Input::PointerCancel(0);
    engine.RunFrames(1);
    // No drag had begun when the cancel came, so there is no "end" in this case.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(EventTest, TogglesAndSliders) {
    // Switches the toggle off before it joins the group, so the group starts with none on.
    auto makeToggle = [&](const char* name, Vector2 pos, ToggleGroup* g) {
        RectTransform* rt = Rt(name, root, pos, {100, 100});
        rt->gameObject()->AddComponent<Image>();
        auto* t = rt->gameObject()->AddComponent<Toggle>();
        t->isOn = false;
        t->group = g;
        return t;
    };
    auto* group = CreateGameObject("Group", root)->AddComponent<ToggleGroup>();
    Toggle* a = makeToggle("A", {-200, 0}, group);
    Toggle* b = makeToggle("B", {200, 0}, group);
    std::vector<bool> heard;
    a->onValueChanged.Add([&](bool v) { heard.push_back(v); });
    engine.RunFrames(1);
    Tap(Vector2(170, 480));
    EXPECT_TRUE(a->isOn);
    Tap(Vector2(370, 480));
    EXPECT_TRUE(b->isOn);
    EXPECT_FALSE(a->isOn);
    Tap(Vector2(370, 480));  // the group keeps one on
    EXPECT_TRUE(b->isOn);
    // Toggle a is heard twice: once for its own tap, and once when the group turns it off because
    // b was tapped.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    RectTransform* track = Rt("Slider", root, {0, -400}, {800, 60});
    track->gameObject()->AddComponent<Image>();
    auto* slider = track->gameObject()->AddComponent<Slider>();
    // The fill has no size of its own. Its anchors start at the left edge, and the slider moves
    // the right anchor to show the value.
    RectTransform* fill = Rt("Fill", track, {0, 0}, {0, 0});
    fill->SetAnchorMin(Vector2(0, 0));
    fill->SetAnchorMax(Vector2(0, 1));
    slider->fillRect = fill;
    slider->maxValue = 10.f;
    slider->wholeNumbers = true;
    std::vector<float> values;
    slider->onValueChanged.Add([&](float v) { values.push_back(v); });
    engine.RunFrames(1);
    // The track spans screen x 70..470 at y 280.
    Down(Vector2(70 + 400 * 0.31f, 280));
    // A press alone already sets the value: 0.31 of the way on a range up to 10 is 3.1, which
    // whole numbers round to 3.
    EXPECT_EQ(slider->value, 3.f);
    for (int i = 1; i <= 5; ++i) Move(Vector2(70 + 400 * 0.31f + 30.f * i, 280));
    Up(Vector2(70 + 400 * 0.31f + 150.f, 280));
    // The pointer ends 124 + 150 = 274 px along the 400 px track. That is 0.685, or 6.85 on the
    // scale, which rounds to 7.
    EXPECT_EQ(slider->value, 7.f);
    // The fill follows the rounded value, 7 / 10, not the raw pointer position of 0.685.
    EXPECT_FLOAT_EQ(fill->AnchorMax().x, 0.7f);
    EXPECT_EQ(values.front(), 3.f);
    EXPECT_EQ(values.back(), 7.f);
    slider->SetValue(42.f);
    // Values set from code are clamped to the range too, so 42 becomes the maximum.
    EXPECT_EQ(slider->value, 10.f);
}

TEST_F(EventTest, ButtonTintFollowsItsState) {
    int clicks = 0;
    Button* b = MakeButton("B", root, {0, 0}, {200, 200}, &clicks);
    auto* img = b->GetComponent<Image>();
    engine.RunFrames(1);
    Down(Vector2(270, 480));
    EXPECT_EQ(img->Tint(), b->colors.pressedColor);
    Up(Vector2(270, 480));
    b->SetInteractable(false);
    // The tint changes together with the state; no frame is run between the switch and this check.
    EXPECT_EQ(img->Tint(), b->colors.disabledColor);
    Tap(Vector2(270, 480));
    // The one click comes from the press and release further up. The tap on the disabled button
    // adds none.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
