/*
 * These tests change a small UI tree between frames and compare the UI system's kept list of
 * graphics with one worked out afresh from the scene. A helper walks the hierarchy and recomputes
 * corners, alpha, blocking, clip and visibility for each entry, while text digests tell whether
 * the list changed. Every table case runs its optional preparation, settles for two frames,
 * applies its change and checks the next frame, then compares with a layout made from nothing. The
 * remaining tests cover unchanged frames, the root's fitting, changes outside the canvases and
 * world-space cameras.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/render/Camera.h"

using namespace engine;
using engine::testing::UiFixture;

namespace {

// The layout and graphics list are kept while nothing they are made from changes. After every
// change made between two frames, the list must be what the scene holds now: corners from the
// transforms, alpha and blocking from the canvas groups, clips from the masks above.
class LayoutCacheTest : public UiFixture {
public:
    using UiFixture::canvas;
    using UiFixture::canvasGo;
    using UiFixture::engine;
    using UiFixture::root;
    using UiFixture::Rt;

    // Builds Panel with the children Box and Clip, and Inner under Clip. Panel has a canvas group
    // but no graphic, so the list starts as Box, Clip, Inner.
    LayoutCacheTest() {
        panel = Rt("Panel", root, {0, 0}, {600, 600});
        group = panel->gameObject()->AddComponent<CanvasGroup>();
        box = Rt("Box", panel, {-100, 0}, {200, 200});
        boxImage = box->gameObject()->AddComponent<Image>();
        clip = Rt("Clip", panel, {150, 0}, {100, 100});
        clipImage = clip->gameObject()->AddComponent<Image>();
        rectMask = clip->gameObject()->AddComponent<RectMask2D>();
        // The mask starts switched off, so cases that need clipping enable it themselves, in their
        // change or beforehand.
        rectMask->SetEnabled(false);
        // Inner is three times as wide as Clip, so clipping to Clip cuts it as soon as the mask is
        // on.
        inner = Rt("Inner", clip, {0, 0}, {300, 300});
        inner->gameObject()->AddComponent<Image>();
    }

    // Gathers graphics parent first and siblings in order, which is the order the list must have.
    // An inactive object drops its whole subtree.
    static void Collect(Transform* t, std::vector<const Graphic*>& out) {
        if (!t->gameObject()->ActiveInHierarchy()) return;
        // A disabled graphic leaves out only itself; the walk still goes on to its children.
        if (auto* g = t->gameObject()->GetComponent<Graphic>(); g && g->IsActiveAndEnabled())
            out.push_back(g);
        for (Transform* c : t->Children()) Collect(c, out);
    }
    // The overlap runs from the larger minimum to the smaller maximum on each axis: 0..100 and
    // 60..200 give 60..100.
    static Rect Intersect(const Rect& a, const Rect& b) {
        return Rect::MinMaxRect(std::max(a.XMin(), b.XMin()), std::max(a.YMin(), b.YMin()),
                                std::min(a.XMax(), b.XMax()), std::min(a.YMax(), b.YMax()));
    }

    // Checks the list against the scene as it is, for overlay canvases (or `cam` for world space).
    void ExpectListMatchesTheScene(const char* what, const Camera* cam = nullptr) {
        std::vector<const Graphic*> expected;
        // A disabled canvas must leave the list empty, even though the objects below it are still
        // active.
        if (canvas->IsActiveAndEnabled()) Collect(canvasGo->transform(), expected);
        const auto& entries = UISystem::Current()->Entries();
        // A differing size ends this helper, since the loop below indexes both lists by the same
        // i. The calling test goes on.
        ASSERT_EQ(entries.size(), expected.size()) << what;
        for (size_t i = 0; i < entries.size(); ++i) {
            const UISystem::Entry& e = entries[i];
            const Graphic* g = expected[i];
            // The same graphic must stand at the same index, or the comparisons below would set
            // one object's values against another's.
            ASSERT_EQ(e.graphic.Get(), g) << what << " entry " << i;
            GameObject* go = g->gameObject();
            Vector3 w[4];
            // The corners come from the transforms as they are now, and the camera then maps them
            // to pixels. With no camera the canvas is an overlay.
            g->rectTransform()->GetWorldCorners(w);
            for (int k = 0; k < 4; ++k) {
                const Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, w[k]);
                EXPECT_NEAR(e.corners[k].x, s.x, 1e-3f) << what << " " << go->name << " corner " << k;
                EXPECT_NEAR(e.corners[k].y, s.y, 1e-3f) << what << " " << go->name << " corner " << k;
            }
            EXPECT_NEAR(e.alpha, CanvasGroup::EffectiveAlpha(go), 1e-6f) << what << " " << go->name;
            EXPECT_EQ(e.blocksRaycasts, CanvasGroup::EffectiveBlocksRaycasts(go)) << what << " " << go->name;
            bool clipped = false;
            Rect r;
            // The walk starts at the parent, so a mask clips what is below it but not its own
            // graphic. The nearest enabled mask gives the first rectangle, and each one further up
            // narrows it.
            for (GameObject* p = go->ParentObject(); p; p = p->ParentObject()) {
                auto* m2 = p->GetComponent<RectMask2D>();
                auto* m = p->GetComponent<Mask>();
                if (!(m2 && m2->IsActiveAndEnabled()) && !(m && m->IsActiveAndEnabled())) continue;
                const Rect s = RectTransformUtility::ScreenRect(static_cast<RectTransform*>(p->transform()));
                r = clipped ? Intersect(r, s) : s;
                clipped = true;
            }
            EXPECT_EQ(e.clipped, clipped) << what << " " << go->name;
            // The rectangle r means something only once a mask was found, so the edges are
            // compared only when both sides say clipped.
            if (clipped && e.clipped) {
                EXPECT_NEAR(e.clip.XMin(), r.XMin(), 1e-3f) << what << " " << go->name;
                EXPECT_NEAR(e.clip.YMin(), r.YMin(), 1e-3f) << what << " " << go->name;
                EXPECT_NEAR(e.clip.XMax(), r.XMax(), 1e-3f) << what << " " << go->name;
                EXPECT_NEAR(e.clip.YMax(), r.YMax(), 1e-3f) << what << " " << go->name;
            }
            // A mask that hides its own graphic keeps its entry in the list, marked invisible; the
            // entry is not left out.
            const Mask* own = go->GetComponent<Mask>();
            EXPECT_EQ(e.visible, !(own && own->IsActiveAndEnabled() && !own->ShowMaskGraphic())) << what;
        }
    }
    // A digest of the list, to tell that a change did show.
    std::string ListDigest() const {
        // Numbers pass through std::to_string, which keeps six decimals, so a smaller difference
        // would not count as a change.
        std::string s;
        for (const UISystem::Entry& e : UISystem::Current()->Entries()) {
            // The entry's handle can be empty once its graphic is destroyed; the question mark
            // avoids following it.
            s += e.graphic ? e.graphic->gameObject()->name : "?";
            for (const Vector2& c : e.corners) s += " " + std::to_string(c.x) + "," + std::to_string(c.y);
            s += " a" + std::to_string(e.alpha) + (e.blocksRaycasts ? " b" : " -") +
                 (e.clipped ? " c" : " -") + std::to_string(e.clip.x) + "," + std::to_string(e.clip.y) + "," +
                 std::to_string(e.clip.width) + (e.visible ? " v;" : " h;");
        }
        return s;
    }

    // The list and every laid-out position bit for bit.
    std::string ExactDigest() const {
        std::string s;
        const auto bits = [&s](const auto& v) {
            const auto* b = reinterpret_cast<const unsigned char*>(&v);
            for (size_t i = 0; i < sizeof(v); ++i) s += "0123456789abcdef"[b[i] >> 4];
            s += ' ';
        };
        for (const UISystem::Entry& e : UISystem::Current()->Entries()) {
            s += e.graphic ? e.graphic->gameObject()->name : "?";
            bits(e.corners);
            bits(e.clip);
            bits(e.alpha);
            s += std::to_string(e.clipped) + std::to_string(e.blocksRaycasts) + std::to_string(e.visible) +
                 ";";
        }
        // The walk calls itself, which a lambda can do through a std::function. It covers every
        // transform below the canvas, so nodes without a graphic, such as Panel, also take part.
        std::function<void(const Transform*)> walk = [&](const Transform* t) {
            bits(t->LocalPosition());
            if (const auto* rt = dynamic_cast<const RectTransform*>(t)) bits(rt->AnchoredPosition());
            for (const Transform* c : t->Children()) walk(c);
        };
        walk(canvasGo->transform());
        return s;
    }

    // These pointers do not own anything. Cases that destroy Box leave box and boxImage pointing
    // at dead objects, so the checks reach the tree through canvasGo instead.
    RectTransform *panel = nullptr, *box = nullptr, *clip = nullptr, *inner = nullptr;
    CanvasGroup* group = nullptr;
    Image *boxImage = nullptr, *clipImage = nullptr;
    RectMask2D* rectMask = nullptr;
};

// The preparation runs first but is declared last, so that cases without one can leave it out and
// get an empty function.
struct Case {
    const char* what;
    std::function<void(LayoutCacheTest&)> change;   // between two frames
    std::function<void(LayoutCacheTest&)> prepare;  // before the frames that make the first list
};

// Each change has to alter the digest as well as keep the list right, so a case whose change would
// not show by itself uses its preparation to make it show.
const Case kCases[] = {
    {"anchored position", [](LayoutCacheTest& t) { t.box->SetAnchoredPosition(Vector2(-150, 90)); }},
    {"size", [](LayoutCacheTest& t) { t.box->SetSizeDelta(Vector2(50, 300)); }},
    {"anchors",
     [](LayoutCacheTest& t) {
         t.box->SetAnchorMin(Vector2(0, 0));
         t.box->SetAnchorMax(Vector2(0.5f, 1));
     }},
    {"pivot", [](LayoutCacheTest& t) { t.box->SetPivot(Vector2(0, 1)); }},
    {"offset min", [](LayoutCacheTest& t) { t.box->SetOffsetMin(Vector2(-250, -40)); }},
    {"offset max", [](LayoutCacheTest& t) { t.box->SetOffsetMax(Vector2(30, 160)); }},
    {"size along an axis",
     [](LayoutCacheTest& t) { t.box->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 120.f); }},
    {"stretched over its parent", [](LayoutCacheTest& t) { t.box->StretchToParent(); }},
    {"parent's size", [](LayoutCacheTest& t) { t.panel->SetSizeDelta(Vector2(900, 200)); },
     [](LayoutCacheTest& t) {
         // Both anchors are pinned to a corner of Panel, so resizing Panel moves the box. Anchored
         // at the centre, the box could stay where it was, and Panel has no entry of its own to
         // show the change.
         t.box->SetAnchorMin(Vector2(0, 0));
         t.box->SetAnchorMax(Vector2(0, 0));
     }},
    {"parent's anchored position",
     [](LayoutCacheTest& t) { t.panel->SetAnchoredPosition(Vector2(40, -300)); }},
    {"parent scaled", [](LayoutCacheTest& t) { t.panel->SetLocalScale(Vector3(1.5f, 0.5f, 1.f)); }},
    {"rotated", [](LayoutCacheTest& t) { t.box->SetLocalRotation(Quaternion::Euler(0.f, 0.f, 30.f)); }},
    {"moved directly", [](LayoutCacheTest& t) { t.box->SetLocalPosition(Vector3(70, 80, 0)); }},
    {"moved in world space", [](LayoutCacheTest& t) { t.box->SetPosition(Vector3(100, 100, 0)); }},
    {"group alpha", [](LayoutCacheTest& t) { t.group->SetAlpha(0.25f); }},
    {"group stops blocking", [](LayoutCacheTest& t) { t.group->SetBlocksRaycasts(false); }},
    {"group disabled", [](LayoutCacheTest& t) { t.group->SetEnabled(false); },
     [](LayoutCacheTest& t) { t.group->SetAlpha(0.5f); }},
    {"group enabled", [](LayoutCacheTest& t) { t.group->SetEnabled(true); },
     [](LayoutCacheTest& t) {
         // The alpha of 0.5 is what makes enabling the group visible in the digest.
         t.group->SetAlpha(0.5f);
         t.group->SetEnabled(false);
     }},
    {"group blocks again", [](LayoutCacheTest& t) { t.group->SetBlocksRaycasts(true); },
     [](LayoutCacheTest& t) { t.group->SetBlocksRaycasts(false); }},
    {"inner group ignores its parents",
     [](LayoutCacheTest& t) {
         // The outer group's 0.5 must drop out, leaving the inner 0.8 alone.
         t.box->gameObject()->GetComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
     },
     [](LayoutCacheTest& t) {
         t.group->SetAlpha(0.5f);
         t.box->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.8f);
     }},
    {"mask enabled", [](LayoutCacheTest& t) { t.rectMask->SetEnabled(true); }},
    {"mask disabled", [](LayoutCacheTest& t) { t.rectMask->SetEnabled(false); },
     [](LayoutCacheTest& t) { t.rectMask->SetEnabled(true); }},
    {"mask graphic hidden",
     [](LayoutCacheTest& t) { t.clip->gameObject()->GetComponent<Mask>()->SetShowMaskGraphic(false); },
     [](LayoutCacheTest& t) { t.clip->gameObject()->AddComponent<Mask>(); }},
    {"mask graphic shown again",
     [](LayoutCacheTest& t) { t.clip->gameObject()->GetComponent<Mask>()->SetShowMaskGraphic(true); },
     [](LayoutCacheTest& t) { t.clip->gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false); }},
    {"mask component disabled",
     [](LayoutCacheTest& t) { t.clip->gameObject()->GetComponent<Mask>()->SetEnabled(false); },
     [](LayoutCacheTest& t) { t.clip->gameObject()->AddComponent<Mask>(); }},
    {"masking parent moved", [](LayoutCacheTest& t) { t.clip->SetAnchoredPosition(Vector2(200, 120)); },
     [](LayoutCacheTest& t) { t.rectMask->SetEnabled(true); }},
    {"graphic enabled", [](LayoutCacheTest& t) { t.boxImage->SetEnabled(true); },
     [](LayoutCacheTest& t) { t.boxImage->SetEnabled(false); }},
    {"graphic disabled", [](LayoutCacheTest& t) { t.boxImage->SetEnabled(false); }},
    {"scaler's match",
     [](LayoutCacheTest& t) { t.canvasGo->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1.f; },
     [](LayoutCacheTest& t) {
         // Against a square reference the 540 by 960 screen gives the ratios 0.5 for width and
         // about 0.89 for height. If both were equal, the match between them would make no
         // difference.
         t.canvasGo->GetComponent<CanvasScaler>()->referenceResolution = Vector2(1080, 1080);
     }},
    {"scaler's reference",
     [](LayoutCacheTest& t) {
         // With the reference equal to the screen, one unit becomes one pixel, where it was two
         // units per pixel before.
         t.canvasGo->GetComponent<CanvasScaler>()->referenceResolution = Vector2(540, 960);
     }},
    {"scaler's mode",
     [](LayoutCacheTest& t) {
         // The fixed factor of 0.75 pixels per unit replaces the 0.5 that came from the screen
         // size.
         auto* s = t.canvasGo->GetComponent<CanvasScaler>();
         s->uiScaleMode = ScaleMode::ConstantPixelSize;
         s->scaleFactor = 0.75f;
     }},
    {"screen resized", [](LayoutCacheTest&) { Screen::SetSize(720, 1280); }},
    {"canvas disabled", [](LayoutCacheTest& t) { t.canvas->SetEnabled(false); }},
    {"canvas enabled after a change while it was off",
     [](LayoutCacheTest& t) {
         t.panel->SetAnchoredPosition(Vector2(100, 100));  // while nothing was laid out
         t.engine.RunFrames(1);
         // A whole frame has passed since Panel moved, so enabling the canvas must bring in a
         // change that no list has shown yet.
         t.canvas->SetEnabled(true);
     },
     [](LayoutCacheTest& t) { t.canvas->SetEnabled(false); }},
    {"canvas's parent moved",
     [](LayoutCacheTest& t) { t.canvasGo->transform()->Parent()->SetLocalPosition(Vector3(30, -40, 0)); },
     [](LayoutCacheTest& t) {
         // The change moves the canvas's parent, so one has to be there before the first list is
         // made.
         t.canvasGo->transform()->SetParent(CreateGameObject("Holder")->transform(), false);
     }},
    {"canvas's holder reparented, then moved",
     [](LayoutCacheTest& t) {
         // After this the chain is Outer, Holder, canvas. A frame settles the new chain, and then
         // only Outer moves, two levels above the canvas, so the new ancestor must count too.
         GameObject* outer = CreateGameObject("Outer");
         t.canvasGo->transform()->Parent()->SetParent(outer->transform(), false);
         t.engine.RunFrames(1);
         outer->transform()->SetLocalPosition(Vector3(-20, 60, 0));
     },
     [](LayoutCacheTest& t) {
         t.canvasGo->transform()->SetParent(CreateGameObject("Holder")->transform(), false);
     }},
    {"object deactivated", [](LayoutCacheTest& t) { t.box->gameObject()->SetActive(false); }},
    {"object activated", [](LayoutCacheTest& t) { t.box->gameObject()->SetActive(true); },
     [](LayoutCacheTest& t) { t.box->gameObject()->SetActive(false); }},
    {"moved a frame after only something outside the UI moved",
     [](LayoutCacheTest& t) {
         // The first frame sees a transform change that concerns no canvas. Passing over it must
         // not make the next frame miss the box's move.
         GameObject::Find("Outside")->transform()->SetLocalPosition(Vector3(5, 5, 5));
         t.engine.RunFrames(1);
         t.box->SetLocalPosition(Vector3(70, 80, 0));
     },
     [](LayoutCacheTest&) { CreateGameObject("Outside"); }},
    {"object made under the canvas",
     [](LayoutCacheTest& t) {
         t.Rt("New", t.panel, {0, 300}, {50, 50})->gameObject()->AddComponent<Image>();
     }},
    {"moved a frame after an object was made under the canvas",
     [](LayoutCacheTest& t) {
         // The new object has no graphic and adds no entry, so the digest differs only through the
         // later move of the box.
         t.Rt("New", t.panel, {0, 300}, {50, 50});
         t.engine.RunFrames(1);
         t.box->SetAnchoredPosition(Vector2(-120, 40));
     }},
    {"resized in the frame something outside the UI was made",
     [](LayoutCacheTest& t) {
         // Both happen before the same frame, so dismissing the new object as unrelated must not
         // dismiss the resize with it.
         CreateGameObject("Outside");
         t.box->SetSizeDelta(Vector2(80, 60));
     }},
    {"object destroyed under the canvas", [](LayoutCacheTest& t) { DestroyImmediate(t.box->gameObject()); }},
    {"object destroyed and another made in its place",
     [](LayoutCacheTest& t) {
         // The new box has the old one's name, place and size, so entries matched by those alone
         // would look right. The alpha of 0.5 makes the digest differ.
         DestroyImmediate(t.box->gameObject());
         RectTransform* again = t.Rt("Box", t.panel, {-100, 0}, {200, 200});
         // Returns the new box to the place before Clip that the old one had.
         again->SetAsFirstSibling();
         again->gameObject()->AddComponent<Image>();
         again->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
     }},
    {"sibling order changed", [](LayoutCacheTest& t) { t.box->SetAsLastSibling(); }},
    {"reparented inside the canvas", [](LayoutCacheTest& t) { t.box->SetParent(t.clip, false); },
     [](LayoutCacheTest& t) { t.rectMask->SetEnabled(true); }},
    {"graphic added", [](LayoutCacheTest& t) { t.panel->gameObject()->AddComponent<Image>(); }},
    {"graphic removed", [](LayoutCacheTest& t) { DestroyImmediate(t.boxImage); }},
    {"group added",
     [](LayoutCacheTest& t) { t.box->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f); }},
    {"mask added", [](LayoutCacheTest& t) { t.panel->gameObject()->AddComponent<Mask>(); }},
    {"deactivated in the frame something outside the UI was made",
     [](LayoutCacheTest& t) {
         // Two hierarchy changes meet in one frame: one outside the canvas that does not matter
         // and one inside that removes an entry.
         CreateGameObject("Outside");
         t.box->gameObject()->SetActive(false);
     }},
    {"deactivated a frame after something outside the UI was destroyed",
     [](LayoutCacheTest& t) {
         // The frame in between deals with the unrelated removal alone; the deactivation after it
         // must still be noticed.
         DestroyImmediate(GameObject::Find("Outside"));
         t.engine.RunFrames(1);
         t.box->gameObject()->SetActive(false);
     },
     [](LayoutCacheTest&) { CreateGameObject("Outside"); }},
    {"two subtrees changed",
     [](LayoutCacheTest& t) {
         // Box and Inner lie in different branches below Panel, so laying out only the first
         // changed branch would leave the other out of date.
         t.box->SetLocalScale(Vector3(0.5f, 2.f, 1.f));
         t.inner->SetAnchoredPosition(Vector2(-30, 40));
     }},
    {"a parent and its child changed",
     [](LayoutCacheTest& t) {
         // Inner lies inside the subtree that Panel's change already touches. Its corners depend
         // on Panel's new layout as well as on its own rotation.
         t.panel->SetSizeDelta(Vector2(500, 700));
         t.inner->SetLocalRotation(Quaternion::Euler(0.f, 0.f, 10.f));
         t.group->SetAlpha(0.6f);
     }},
    {"moved under an enabled mask",
     [](LayoutCacheTest& t) { t.inner->SetAnchoredPosition(Vector2(60, -80)); },
     [](LayoutCacheTest& t) { t.rectMask->SetEnabled(true); }},
    {"scaled while its group hides it",
     [](LayoutCacheTest& t) { t.box->SetLocalScale(Vector3(1.2f, 1.2f, 1.f)); },
     [](LayoutCacheTest& t) {
         // The box can be neither seen nor hit here, yet its entry must still follow the scale.
         t.group->SetAlpha(0.f);
         t.group->SetBlocksRaycasts(false);
     }},
    {"changed and changed back a frame later",
     [](LayoutCacheTest& t) {
         // The frame in between lays out the 20-unit size, so going back to 200 is a change again
         // and not a repeat of what is kept.
         t.box->SetSizeDelta(Vector2(20, 20));
         t.engine.RunFrames(1);
         t.box->SetSizeDelta(Vector2(200, 200));
         // The size ends as it began; without the new alpha the digest would equal the first one
         // and the test's check for a difference would fail.
         t.group->SetAlpha(0.5f);
     }},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class LayoutChangeTest : public LayoutCacheTest, public ::testing::WithParamInterface<Case> {};

// Besides the comparison with the scene, this compares the partly renewed layout with one made
// whole from the same scene.
TEST_P(LayoutChangeTest, ShowsInTheNextFramesList) {
    // Calling an empty std::function throws, so cases without a preparation are skipped here.
    if (GetParam().prepare) GetParam().prepare(*this);
    // The first frame makes the list and the second passes with nothing changed, so the change
    // meets a list that has been kept.
    engine.RunFrames(2);
    ExpectListMatchesTheScene("before");
    const std::string before = ListDigest();
    GetParam().change(*this);
    engine.RunFrames(1);
    // A change that did not reach the list would otherwise pass unnoticed if it also left the
    // expected values alone.
    EXPECT_NE(ListDigest(), before) << GetParam().what;
    ExpectListMatchesTheScene(GetParam().what);
    // What was laid out again is what a whole layout makes, bit for bit.
    const std::string kept = ExactDigest();
    // Forgetting first makes Rebuild start from nothing. No frame runs in between, so both digests
    // describe the same scene.
    UISystem::Current()->ForgetLayout();
    UISystem::Current()->Rebuild();
    EXPECT_EQ(ExactDigest(), kept) << GetParam().what;
    // And it stays right in the frames after, when nothing changes any more.
    engine.RunFrames(2);
    ExpectListMatchesTheScene(GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Changes, LayoutChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The apostrophe in "parent's size" goes along with the space, giving
                             // "parentssize". Two labels that differ only in such characters would
                             // clash, and GoogleTest needs each name to be unique.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Frames in which nothing changes write nothing: the transforms keep their change stamps, and
// game code reading positions after a change sees them laid out in the same frame's input pass.
TEST_F(LayoutCacheTest, UnchangedFramesWriteNothingAndChangesAreLaidOutBeforeUpdate) {
    engine.RunFrames(2);
    // The stamps are taken after the layout has settled, so an increase later means that something
    // wrote to the transform again, even with the same values.
    const uint64_t rootStamp = root->ChangeStamp(), boxStamp = box->ChangeStamp();
    engine.RunFrames(3);
    EXPECT_EQ(root->ChangeStamp(), rootStamp);
    EXPECT_EQ(box->ChangeStamp(), boxStamp);

    box->SetAnchoredPosition(Vector2(-100, 300));
    engine.RunFrames(1);
    // The stamp must grow here, which also shows that the equal stamps above were not simply
    // stuck.
    EXPECT_GT(box->ChangeStamp(), boxStamp);
    // Panel at the centre (270, 480) in pixels; two units per pixel.
    EXPECT_NEAR(box->Position().x, 270.f - 50.f, 1e-3f);
    EXPECT_NEAR(box->Position().y, 480.f + 150.f, 1e-3f);
}

// The root is fitted to the screen again after a change by hand, as a whole layout would.
TEST_F(LayoutCacheTest, TheRootIsFittedAgainAfterAChangeByHand) {
    engine.RunFrames(2);
    const std::string before = ExactDigest();
    // All three values belong to the canvas's fitting to the screen, so the next frame has to
    // overwrite them although neither the screen nor the scaler changed.
    root->SetSizeDelta(Vector2(10, 10));
    root->SetAnchoredPosition(Vector2(3, 4));
    root->SetLocalScale(Vector3(1, 1, 1));
    engine.RunFrames(1);
    EXPECT_EQ(ExactDigest(), before);
}

// Objects made, destroyed, activated or moved outside the canvases leave the list as it was, and
// root canvases keep drawing in hierarchy order when roots around them come and go.
TEST_F(LayoutCacheTest, ChangesOutsideTheCanvasesKeepTheListAndCanvasOrder) {
    // A second root canvas gives the list an order between canvases that the changes outside could
    // disturb.
    GameObject* second = CreateGameObject("Second");
    second->AddComponent<Canvas>();
    second->AddComponent<CanvasScaler>();
    GameObject* secondImage = CreateGameObject("SecondImage", second->transform());
    secondImage->UseTransform<RectTransform>();
    secondImage->AddComponent<Image>();
    engine.RunFrames(2);
    const auto names = [] {
        std::string s;
        for (const UISystem::Entry& e : UISystem::Current()->Entries())
            s += e.graphic->gameObject()->name + ";";
        return s;
    };
    const std::string both = names();
    // Panel is missing because it has no graphic, and the second canvas follows because its root
    // was made later.
    ASSERT_EQ(both, "Box;Clip;Inner;SecondImage;");
    const std::string before = ListDigest();
    GameObject* enemy = nullptr;
    // The steps share enemy and depend on their order: the first makes it, the middle ones use it
    // and the last destroys it. Moving it to the front shifts the canvases' sibling places but not
    // their order to each other.
    const std::function<void()> outside[] = {
        [&] { enemy = CreateGameObject("Enemy"); }, [&] { CreateGameObject("Child", enemy->transform()); },
        [&] { enemy->SetActive(false); },           [&] { enemy->transform()->SetAsFirstSibling(); },
        [&] { DestroyImmediate(enemy); },
    };
    for (const auto& change : outside) {
        change();
        engine.RunFrames(1);
        // Comparing after each step, and not once at the end, catches a disturbance that a later
        // step would undo.
        EXPECT_EQ(ListDigest(), before);
    }
    // The counterpart to the steps above: when a canvas itself changes place among the roots, the
    // list must follow.
    second->transform()->SetAsFirstSibling();
    engine.RunFrames(1);
    EXPECT_EQ(names(), "SecondImage;Box;Clip;Inner;");
}

// A world-space canvas is seen through its camera: moving the camera moves its list.
// A world-space canvas is laid out again only when its camera's mapping, its own place or a
// node of it changed; each change below must show in the next frame's list.
TEST_F(LayoutCacheTest, AWorldSpaceCanvasFollowsItsCamera) {
    // Camera settings and the object above the canvas lie outside the canvas's own nodes, so these
    // changes leave every node below it untouched.
    struct Case {
        const char* what;
        std::function<void(Camera*, GameObject* holder)> change;
    };
    const Case cases[] = {
        {"camera moved", [](Camera* c, GameObject*) { c->transform()->SetPosition(Vector3(1, 0.5f, -8)); }},
        {"camera turned",
         [](Camera* c, GameObject*) { c->transform()->SetRotation(Quaternion::Euler(0, 0, 20)); }},
        {"field of view", [](Camera* c, GameObject*) { c->fieldOfView = 40.f; }},
        {"viewport",
         [](Camera* c, GameObject*) {
             // The camera now draws to the middle half of the screen's height, from 0.25 to 0.75,
             // which moves the projected corners.
             c->rect = {0.f, 0.25f, 1.f, 0.5f};
         }},
        {"orthographic", [](Camera* c, GameObject*) { c->orthographic = true; }},
        {"object above the canvas moved",
         [](Camera*, GameObject* holder) { holder->transform()->SetPosition(Vector3(0.5f, 0, 0)); }},
    };
    // Every round uses a new camera and holder but the same canvas, so each has to set up and take
    // down completely.
    for (const Case& c : cases) {
        GameObject* camGo = CreateGameObject("Camera");
        auto* cam = camGo->AddComponent<Camera>();
        // The camera stands 10 units in front of the canvas, which stays at depth 0.
        camGo->transform()->SetPosition(Vector3(0, 0, -10));
        GameObject* holder = CreateGameObject("Holder");
        canvasGo->transform()->SetParent(holder->transform());
        canvas->renderMode = RenderMode::WorldSpace;
        canvas->worldCamera = cam;
        root->SetSizeDelta(Vector2(4, 4));
        // At this scale the 600-unit Panel measures 6 world units, a size that suits the camera's
        // distance of 10.
        root->SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
        engine.RunFrames(2);
        ExpectListMatchesTheScene("before", cam);
        const std::string before = ListDigest();
        c.change(cam, holder);
        engine.RunFrames(1);
        EXPECT_NE(ListDigest(), before) << c.what;
        ExpectListMatchesTheScene(c.what, cam);
        // One more frame without a change shows that the list stays right when it is kept and not
        // made again.
        engine.RunFrames(1);
        ExpectListMatchesTheScene(c.what, cam);
        // The canvas has to leave the holder first, or it would be destroyed along with it and the
        // next round would have none.
        canvasGo->transform()->SetParent(nullptr);
        DestroyImmediate(holder);
        // The canvas's worldCamera still refers to this camera, but no frame runs before the next
        // round sets a new one.
        DestroyImmediate(camGo);
    }
}

}  // namespace
