/*
 * Checks how Camera converts between world, viewport and screen points and rays, and which cameras
 * a scene reports. The fixture fixes the screen at 540x960 and gives each test its own Engine, so
 * a test starts without cameras. The conversion tests send points out and back again or compare
 * them with positions worked out by hand. The lookup tests change tags, active state and parents,
 * and ask Camera::Main and Camera::InActiveScene again after the changes.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(540, 960); }
    Camera* MakeCamera(const char* name = "Cam") {
        GameObject* g = eng.GetScene().CreateGameObject(name);
        return g->AddComponent<Camera>();
    }
    Engine eng;
};

TEST_F(CameraTest, ScreenAndWorldRoundTripAtADepth) {
    const struct {
        bool ortho;
        Vector3 pos;
        Vector3 euler;
        Rect rect;
    } cams[] = {
        {false, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}},
        {false, {3, -2, -7}, {15, -30, 5}, {0, 0, 1, 1}},
        {true, {1, 2, -5}, {0, 20, 0}, {0, 0, 1, 1}},
        {false, {0, 1, -4}, {0, 0, 0}, {0.25f, 0.5f, 0.5f, 0.5f}},
    };
    // The last camera's rect covers pixels 135 to 405 across and 480 to 960 up, so {0, 0} lies
    // outside it. The round trip has to hold there too, which means the conversions must not
    // clamp.
    const Vector3 screens[] = {{270, 480, 10}, {0, 0, 2.5f}, {539, 959, 40}, {100, 700, 0.5f}};
    for (const auto& c : cams) {
        Camera* cam = MakeCamera();
        cam->orthographic = c.ortho;
        cam->rect = c.rect;
        cam->transform()->SetPosition(c.pos);
        cam->transform()->SetEulerAngles(c.euler);
        for (const Vector3& s : screens) {
            const Vector3 world = cam->ScreenToWorldPoint(s);
            ExpectNear(cam->WorldToScreenPoint(world), s, 1e-2f, "screen round trip");
            const Vector3 vp = cam->WorldToViewportPoint(world);
            ExpectNear(cam->ViewportToWorldPoint(vp), world, 1e-3f, "viewport round trip");
            EXPECT_NEAR(Vector3::Dot(world - cam->transform()->Position(), cam->transform()->Forward()), s.z,
                        1e-3f)
                << "z is the distance along the view";
        }
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ProjectionPutsKnownPointsWhereExpected) {
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({0, 0, -10});
    // The centre of the view, then the top edge of a 60 degree view at distance 10.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {270, 480, 10}, 1e-3f, "centre");
    // Half of the 60 degree view is 30 degrees, so the top edge is 10 * 0.577 = 5.77 units up.
    const float top = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
    ExpectNear(cam->WorldToViewportPoint({0, top, 0}), {0.5f, 1.0f, 10}, 1e-4f, "top edge");
    // Screen y grows upward.
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, 480.0f);
    cam->orthographic = true;
    cam->orthographicSize = 4;
    // orthographicSize is half the height: 4 units down, and 4 * 540 / 960 = 2.25 to the left,
    // reach the lower left corner. The depth is 3 - (-10) = 13.
    ExpectNear(cam->WorldToViewportPoint({-4 * 540.0f / 960.0f, -4, 3}), {0, 0, 13}, 1e-4f, "ortho corner");
}

TEST_F(CameraTest, RayThroughAScreenPointHitsTheWorldPointBehindIt) {
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({2, 3, -8});
    cam->transform()->SetEulerAngles({10, -20, 0});
    const Vector3 world{1, 1, 2};
    const Vector3 s = cam->WorldToScreenPoint(world);
    const Ray ray = cam->ScreenPointToRay(s);
    const Vector3 toPoint = world - ray.origin;
    // This is the point of the ray's line nearest to world, provided the direction has unit
    // length. It equals world exactly when the line passes through it.
    const Vector3 closest = ray.GetPoint(Vector3::Dot(toPoint, ray.direction));
    ExpectNear(closest, world, 1e-3f, "perspective ray");
    cam->orthographic = true;
    // The screen point is worked out again because the same world point projects elsewhere once
    // the camera is orthographic.
    const Ray oray = cam->ScreenPointToRay(cam->WorldToScreenPoint(world));
    ExpectNear(oray.direction, cam->transform()->Forward(), 1e-5f, "ortho rays are parallel");
    ExpectNear(oray.GetPoint(Vector3::Dot(world - oray.origin, oray.direction)), world, 1e-3f, "ortho ray");
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* untagged = MakeCamera("A");
    Camera* first = MakeCamera("B");
    Camera* second = MakeCamera("C");
    first->gameObject()->tag = "MainCamera";
    second->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), first);
    // Two ways to drop out are tried: a disabled component here, an inactive object below.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;
}

// The scene's cameras come in hierarchy order (roots in order, a parent before its children,
// children in sibling order), only on active objects, and follow every change of the hierarchy.
TEST_F(CameraTest, TheSceneCamerasFollowTheHierarchyOrder) {
    Camera* b = MakeCamera("B");
    Camera* a = MakeCamera("A");
    GameObject* holder = eng.GetScene().CreateGameObject("Holder");
    GameObject* childGo = eng.GetScene().CreateGameObject("Child");
    childGo->transform()->SetParent(holder->transform());
    Camera* child = childGo->AddComponent<Camera>();
    Camera* onHolder = holder->AddComponent<Camera>();
    using List = std::vector<Camera*>;
    EXPECT_EQ(Camera::InActiveScene(), (List{b, a, onHolder, child}));
    a->transform()->SetAsFirstSibling();
    EXPECT_EQ(Camera::InActiveScene(), (List{a, b, onHolder, child}));
    a->gameObject()->tag = "MainCamera";
    child->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), a);
    // Moving a under child takes it from first place to last, so child is now the first tagged
    // camera in order.
    a->transform()->SetParent(childGo->transform());
    EXPECT_EQ(Camera::InActiveScene(), (List{b, onHolder, child, a}));
    EXPECT_EQ(Camera::Main(), child);
    holder->SetActive(false);
    EXPECT_EQ(Camera::InActiveScene(), (List{b}));
    EXPECT_EQ(Camera::Main(), nullptr);
    holder->SetActive(true);
    // Destroying childGo takes a with it, since a has been its child since the move above.
    DestroyImmediate(childGo);
    EXPECT_EQ(Camera::InActiveScene(), (List{b, onHolder}));
}

}  // namespace
