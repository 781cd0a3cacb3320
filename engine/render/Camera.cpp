/*
 * Maps points between world, viewport and screen, and draws the active scene through a camera.
 * Each camera registers itself on construction; the active scene's cameras and renderers are
 * cached in hierarchy order and collected again when a version counter moves. The projection
 * methods share one pixel rectangle and one half-height rule, so the conversions in both
 * directions agree. Render sets target and clip, clears, passes the visible renderers to a queue,
 * flushes it, and then resets the clip and target.
 */
#include "engine/render/Camera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftRaster.h"

namespace engine {

namespace {

// The renderers the camera passes walk, in hierarchy order over active objects: kept until the
// hierarchy changes (objects, components, parents, order or activation). Enabled states and
// layers are read at each use.
struct SceneRenderers {
    // 0 means nothing has been collected yet, so a list marked 0 is never reused.
    uint64_t version = 0;
    std::vector<std::pair<GameObject*, Renderer*>> renderers;
};

// The returned list is static and is refilled in place by a later call, so a caller that runs
// foreign code while walking it needs its own copy.
SceneRenderers& Renderers(const Scene& scene) {
    static SceneRenderers d;
    if (d.version == scene.HierarchyVersion() && d.version != 0) return d;
    d.renderers.clear();
    scene.VisitAll(false, [](GameObject* g) {
        // An object with several Renderer components gets one entry for each, in component order.
        for (const auto& comp : g->Components())
            if (auto* r = dynamic_cast<Renderer*>(comp.get())) d.renderers.emplace_back(g, r);
        return true;
    });
    d.version = scene.HierarchyVersion();
    return d;
}

// Every camera that exists: a scene has a few, so finding the active scene's cameras in
// hierarchy order needs no walk over the scene's objects.
std::vector<Camera*>& AllCameras() {
    static std::vector<Camera*> all;
    return all;
}
// Goes up when a camera is created or destroyed, so that InActiveScene drops its kept list and
// doesn't hand out a pointer to a destroyed camera.
uint64_t g_camerasChanged = 0;

// Where the object stands in the scene's hierarchy order (pre-order): its root's index, then
// each sibling index down to it.
void HierarchyPath(const Scene& scene, const GameObject* g, std::vector<int>& path) {
    path.clear();
    const Transform* t = g->transform();
    // Collects from the object upwards, so the path is built backwards and reversed at the end.
    // Child 3 of child 0 of the second root pushes 3, 0, 1 and becomes {1, 0, 3}. Compared as
    // vectors, a parent {1, 0} sorts before it and the next root {2} after it.
    for (; t->Parent(); t = t->Parent()) path.push_back(t->GetSiblingIndex());
    const auto& roots = scene.Roots();
    path.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), t) - roots.begin()));
    std::reverse(path.begin(), path.end());
}

}  // namespace

Camera::Camera() {
    AllCameras().push_back(this);
    ++g_camerasChanged;
}

Camera::~Camera() {
    auto& all = AllCameras();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    ++g_camerasChanged;
}

const std::vector<Camera*>& Camera::InActiveScene() {
    static const std::vector<Camera*> none;
    struct Kept {
        const Scene* scene = nullptr;
        uint64_t version = 0, camerasChanged = 0;
        std::vector<Camera*> cameras;
        std::vector<std::pair<std::vector<int>, Camera*>> order;
    };
    static Kept k;
    Scene* s = Scene::Active();
    if (!s) return none;
    // All three must match: another active scene, a hierarchy change or a camera created or
    // destroyed each force a rebuild.
    if (k.scene == s && k.version == s->HierarchyVersion() && k.camerasChanged == g_camerasChanged)
        return k.cameras;
    // Sized for all cameras, but only the first n entries are filled and read; entries past n may
    // hold old paths.
    k.order.resize(AllCameras().size());
    size_t n = 0;
    for (Camera* c : AllCameras()) {
        const GameObject* g = c->gameObject();
        // Disabled cameras pass, so callers such as Main have to test for that themselves.
        if (!g || g->GetScene() != s || !g->ActiveInHierarchy()) continue;
        HierarchyPath(*s, g, k.order[n].first);
        k.order[n++].second = c;
    }
    // Two cameras on one object keep the order they were added in. An insertion sort in place
    // (a few cameras; std::stable_sort takes a buffer on every hierarchy change).
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && k.order[j].first < k.order[j - 1].first; --j)
            std::swap(k.order[j], k.order[j - 1]);
    k.cameras.clear();
    for (size_t i = 0; i < n; ++i) k.cameras.push_back(k.order[i].second);
    k.scene = s;
    k.version = s->HierarchyVersion();
    k.camerasChanged = g_camerasChanged;
    return k.cameras;
}

Camera* Camera::Main() {
    // The first enabled camera on an active object tagged "MainCamera", in hierarchy order.
    for (Camera* c : InActiveScene())
        if (c->gameObject()->tag == "MainCamera" && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

// The render texture, else the renderer's target, else the screen as last reported.
float Camera::TargetWidth() const {
    if (targetTexture) return static_cast<float>(targetTexture->Width());
    const RenderSystem* rs = RenderSystem::Current();
    return static_cast<float>(rs && rs->Renderer() ? rs->Width() : Screen::Width());
}
float Camera::TargetHeight() const {
    if (targetTexture) return static_cast<float>(targetTexture->Height());
    const RenderSystem* rs = RenderSystem::Current();
    return static_cast<float>(rs && rs->Renderer() ? rs->Height() : Screen::Height());
}

// A rect of {0.5, 0, 0.5, 1} on a 1080x1920 target gives {540, 0, 540, 1920}.
Rect Camera::PixelRect() const {
    const float w = TargetWidth(), h = TargetHeight();
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}
int Camera::PixelWidth() const {
    return static_cast<int>(std::lround(PixelRect().width));
}
int Camera::PixelHeight() const {
    return static_cast<int>(std::lround(PixelRect().height));
}
float Camera::Aspect() const {
    const Rect r = PixelRect();
    // A rectangle without height counts as square, which avoids a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

float Camera::HalfHeightAt(float distance) const {
    // Half the view height at that distance: a 90 degree field of view gives 10 at distance 10. An
    // orthographic view has the same height at every distance.
    return orthographic ? orthographicSize : distance * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    // The scale is fixed at one, so scaling the camera's object doesn't stretch the view.
    return Matrix4x4::TRS(transform()->Position(), transform()->Rotation(), Vector3::One());
}
Matrix4x4 Camera::WorldToCameraMatrix() const {
    return CameraToWorldMatrix().Inverse();
}

// A snapshot: later changes to the camera, its transform or its target don't reach it, so take a
// new one after such a change.
Camera::ScreenProjection Camera::CurrentScreenProjection() const {
    ScreenProjection p;
    p.worldToCamera = WorldToCameraMatrix();
    p.orthographic = orthographic;
    p.orthographicSize = orthographicSize;
    p.tanHalfFov = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    p.pixelRect = PixelRect();
    p.aspect = p.pixelRect.height > 0 ? p.pixelRect.width / p.pixelRect.height : 1.0f;
    return p;
}

Vector3 Camera::ScreenProjection::ToViewport(const Vector3& world) const {
    const Vector3 e = worldToCamera.MultiplyPoint3x4(world);
    // With a 90 degree field of view the eye point (0, 5, 10) has halfH 10 and lands at viewport y
    // 0.5 + 0.5 * 5 / 10 = 0.75. Behind a perspective camera e.z and halfH are negative, which
    // mirrors x and y; callers can tell by the negative z.
    const float halfH = orthographic ? orthographicSize : e.z * tanHalfFov;
    const float halfW = halfH * aspect;
    // A point in the plane of a perspective camera has no projection; the middle of the view is
    // returned instead of dividing by zero.
    if (halfH == 0.0f) return {0.5f, 0.5f, e.z};
    return {0.5f + 0.5f * e.x / halfW, 0.5f + 0.5f * e.y / halfH, e.z};
}

Vector3 Camera::ScreenProjection::ToScreen(const Vector3& world) const {
    const Vector3 v = ToViewport(world);
    const Rect& r = pixelRect;
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    return CurrentScreenProjection().ToViewport(world);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    const float halfH = HalfHeightAt(v.z);
    const float halfW = halfH * Aspect();
    // Undoes ToViewport: 0..1 becomes -1..1, then is scaled by the half extents. At 90 degrees, y
    // 0.75 and z 10 give 0.5 * 10 = 5 again.
    const Vector3 e{(2.0f * v.x - 1.0f) * halfW, (2.0f * v.y - 1.0f) * halfH, v.z};
    return CameraToWorldMatrix().MultiplyPoint3x4(e);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    const Rect r = PixelRect();
    // An empty rectangle gives 0 on that axis instead of a division by zero.
    return {r.width != 0 ? (s.x - r.x) / r.width : 0.0f, r.height != 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}
Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}
Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return CurrentScreenProjection().ToScreen(world);
}
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 nearP = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // Orthographic rays are parallel: only their start on the near plane depends on the viewport
    // point.
    if (orthographic) return Ray(nearP, transform()->Forward());
    // A second point one unit deeper on the same viewport position; the difference is the
    // direction, which fans out towards the edges of the view.
    const Vector3 farP = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return Ray(nearP, farP - nearP);
}
Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
    RenderSystem* rs = RenderSystem::Current();
    SDL_Renderer* r = rs ? rs->Renderer() : nullptr;
    if (!r) return;
    SDL_Texture* target = targetTexture ? targetTexture->Handle() : nullptr;
    // A render texture without a handle draws nothing; going on would pass a null target and draw
    // on the default one.
    if (targetTexture && !target) return;
    SDL_SetRenderTarget(r, target);
    const float tw = TargetWidth(), th = TargetHeight();
    const Rect pr = PixelRect();
    // SDL counts y from the top. On a target 1920 high, a rectangle with y 960 and height 960 is
    // the upper half and gets y 0.
    const Rect vp{pr.x, th - pr.y - pr.height, pr.width, pr.height};  // top-left origin
    const SDL_Rect clip{static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
                        static_cast<int>(std::lround(vp.width)), static_cast<int>(std::lround(vp.height))};
    // A rectangle that covers the whole target needs no clipping, and null turns it off.
    const bool full = clip.x <= 0 && clip.y <= 0 && clip.w >= tw && clip.h >= th;
    SDL_RenderSetClipRect(r, full ? nullptr : &clip);
    // Skybox is cleared with the background color as well; Depth and Nothing keep what is already
    // in the target, so cameras can be layered.
    if (clearFlags == CameraClearFlags::SolidColor || clearFlags == CameraClearFlags::Skybox) {
        const Color32 c(backgroundColor);
        if (SDL_Surface* direct = SoftRaster::DirectTarget(r, rs->OffscreenSurface())) {
            // Into the frame's drawing, as the fill SDL makes of it (no blending).
            SoftRaster::CopyOp fill;
            fill.dx = static_cast<float>(clip.x), fill.dy = static_cast<float>(clip.y);
            fill.dw = static_cast<float>(clip.w), fill.dh = static_cast<float>(clip.h);
            fill.blend = false;
            fill.rgba[0] = c.r, fill.rgba[1] = c.g, fill.rgba[2] = c.b, fill.rgba[3] = c.a;
            if (clip.w > 0 && clip.h > 0) DirectDraw(direct, r).Draw(fill);
        } else {
            rs->SettleForSdl();
            // Without blending the color replaces the old pixels, alpha included, even when the
            // background is translucent. The blend mode is set to BLEND again after the fill.
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r, &clip);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        }
    }
    RenderQueue queue(*this, vp);
    if (Scene* scene = Scene::Active()) {
        // A copy: a renderer may change the hierarchy (and so the list) while it is walked.
        thread_local std::vector<std::pair<GameObject*, Renderer*>> walk;
        const auto& all = Renderers(*scene).renderers;
        // The buffer is kept between calls: 100 renderers reserve 166 places, so the list can grow
        // to that size without another allocation.
        if (walk.capacity() < all.size()) walk.reserve(all.size() + all.size() / 2 + 16);  // room to grow
        walk.assign(all.begin(), all.end());
        // As unsigned, the default -1 has all 32 bits set and so includes every layer. Layer 5
        // tests bit 32, and the & 31 keeps the shift within the width of the type.
        const uint32_t mask = static_cast<uint32_t>(cullingMask);
        for (const auto& [g, rend] : walk)
            if ((mask & (1u << (g->layer & 31))) && rend->IsActiveAndEnabled()) rend->Render(queue);
    }
    // Must run while this camera's target and clip are still set, as the queue holds draws meant
    // for them.
    queue.Flush();
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderTarget(r, nullptr);
}

}  // namespace engine
